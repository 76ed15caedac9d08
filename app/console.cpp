#include "app/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/platform_console.h"

int consoleMessage(const char* format, ...) {
    char buffer[kConsoleBufferBytes];
    va_list args;
    va_start(args, format);
    const int formatted = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (formatted < 0) return formatted;
    // Written as text, never as a format: a '%' in an argument stays a '%'.
    platformWriteConsole(buffer, std::strlen(buffer));
    return formatted;
}
