// The platform's standard output, for the usage text and the start-up
// progress lines, and its standard error for warnings. One implementation
// file per platform.
#pragma once

#include <cstddef>

// Writes length bytes of text as they are and pushes them out at once, so
// progress lines show even when the output is a pipe to a log.
void platformWriteConsole(const char* text, std::size_t length);

// The same on standard error.
void platformWriteConsoleError(const char* text, std::size_t length);
