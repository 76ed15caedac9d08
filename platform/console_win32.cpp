#include "platform/console.h"

#include <windows.h>

// The program is built as a windowed (GUI-subsystem) program, so a start
// from the desktop opens no console window of its own. Such a program is
// given no console, though: with its output redirected to a file or a pipe
// it writes there; started from a command prompt, it writes to the
// prompt's console; started from the desktop, there is nowhere to write
// and the text is dropped. The bytes go out as they are, through the
// system's handles rather than the C runtime's text-mode streams: "\n"
// ends a line, as on every other platform, and a console shows it so.

namespace {

bool usable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The redirected handle when there is one, else the console the program
// was started from (shared by its output and its errors).
HANDLE findOutput(DWORD which) {
    const HANDLE own = GetStdHandle(which);
    if (usable(own)) return own;
    static const HANDLE console = [] {
        // Access denied means attached to a console already.
        if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) {
            return INVALID_HANDLE_VALUE;
        }
        return CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    }();
    return console;
}

void writeAll(HANDLE out, const char* text, std::size_t length) {
    if (out == INVALID_HANDLE_VALUE) return;
    while (length > 0) {
        DWORD written = 0;
        const DWORD chunk = length > 0x10000 ? 0x10000 : static_cast<DWORD>(length);
        if (!WriteFile(out, text, chunk, &written, nullptr) || written == 0) return;
        text += written;
        length -= written;
    }
}

}  // namespace

void platformWriteConsole(const char* text, std::size_t length) {
    static const HANDLE out = findOutput(STD_OUTPUT_HANDLE);
    writeAll(out, text, length);
}

void platformWriteConsoleError(const char* text, std::size_t length) {
    static const HANDLE out = findOutput(STD_ERROR_HANDLE);
    writeAll(out, text, length);
}
