#include "app/console_messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/console.h"

namespace {

int formatAndWrite(void (*write)(const char*, std::size_t), const char* format, va_list args) {
    char buffer[kConsoleBufferBytes];
    const int formatted = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (formatted < 0) return formatted;
    // Written as text, never as a format: a '%' in an argument stays a '%'.
    write(buffer, std::strlen(buffer));
    return formatted;
}

}  // namespace

int consoleMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int formatted = formatAndWrite(platformWriteConsole, format, args);
    va_end(args);
    return formatted;
}

int consoleWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int formatted = formatAndWrite(platformWriteConsoleError, format, args);
    va_end(args);
    return formatted;
}
