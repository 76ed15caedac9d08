/*
 * Writes by byte count through the C streams, so text needs no terminating null, then flushes.
 */
#include "platform/console.h"

#include <cstdio>

void platformWriteConsole(const char* text, std::size_t length) {
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
}

void platformWriteConsoleError(const char* text, std::size_t length) {
    std::fwrite(text, 1, length, stderr);
    std::fflush(stderr);
}
