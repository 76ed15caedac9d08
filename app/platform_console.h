// The platform's standard output, for the usage text and the start-up
// progress lines. One implementation file per platform.
#pragma once

#include <cstddef>

// Writes length bytes of text as they are and pushes them out at once, so
// progress lines show even when the output is a pipe to a log.
void platformWriteConsole(const char* text, std::size_t length);
