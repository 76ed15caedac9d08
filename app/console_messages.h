// Console messages: printf-style formatting into one fixed buffer, written
// to standard output unchanged; warnings go to standard error the same way.
#pragma once

constexpr int kConsoleBufferBytes = 1024;  // longer messages are cut to 1023 characters

// Returns the number of characters formatted; no caller needs it.
int consoleMessage(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The same for a warning, on standard error, so standard output keeps only
// the progress lines. A warning is a whole line: one cut to fit ends with
// "...\n" in place of its last kept characters, so the line after it starts
// on a line of its own.
int consoleWarning(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
