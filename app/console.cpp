#include "app/console_messages.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/console.h"

namespace {

// A cut warning ends with this, so the next line starts on its own line.
constexpr char kCutLineEnd[] = "...\n";

int formatAndWrite(void (*write)(const char*, std::size_t), bool wholeLine, const char* format,
                   va_list args) {
    char buffer[kConsoleBufferBytes];
    const int formatted = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (formatted < 0) return formatted;
    std::size_t length = std::strlen(buffer);
    if (wholeLine && formatted >= kConsoleBufferBytes) {
        const std::size_t mark = sizeof kCutLineEnd - 1;
        const std::size_t keep = std::min(length, sizeof buffer - 1 - mark);
        std::memcpy(buffer + keep, kCutLineEnd, mark);
        length = keep + mark;
    }
    // Written as text, never as a format: a '%' in an argument stays a '%'.
    write(buffer, length);
    return formatted;
}

}  // namespace

int consoleMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int formatted = formatAndWrite(platformWriteConsole, false, format, args);
    va_end(args);
    return formatted;
}

int consoleWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int formatted = formatAndWrite(platformWriteConsoleError, true, format, args);
    va_end(args);
    return formatted;
}
