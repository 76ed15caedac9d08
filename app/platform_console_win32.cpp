#include "app/platform_console.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

// The program is built as a windowed (GUI-subsystem) program, so a start
// from the desktop opens no console window of its own. Such a program is
// given no console, though: started from a command prompt, it finds the
// prompt's console and writes there; its output redirected to a file or a
// pipe, it writes there as it is; started from the desktop, there is
// nowhere to write and the text is dropped.

namespace {

bool hasUsableStdout() {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    return out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN;
}

// Returns whether there is somewhere to write.
bool prepareStdout() {
    if (!hasUsableStdout()) {
        if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
        if (std::freopen("CONOUT$", "w", stdout) == nullptr) return false;
    }
    if (_fileno(stdout) < 0) return false;
    // The same bytes as on every other platform: "\n" ends a line, and a
    // console shows it as a new line too.
    _setmode(_fileno(stdout), _O_BINARY);
    return true;
}

}  // namespace

void platformWriteConsole(const char* text, std::size_t length) {
    static const bool writable = prepareStdout();
    if (!writable) return;
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
}
