// console_probe [--detached] PROGRAM ARGS...: starts PROGRAM the way a
// command prompt starts a windowed program, in this process's own console
// and with no standard handles, waits for it, and prints to this process's
// original standard output what it left in the console: the console's
// text, one line per row written to, trailing spaces cut, and then
// "exit status N". With --detached, neither this process nor PROGRAM has a
// console, as in a start from the desktop, and only the status is printed.
// Exit status 0, or 2 when the console or the program could not be set up.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

HANDLE report = INVALID_HANDLE_VALUE;

void say(const std::string& text) {
    DWORD written = 0;
    WriteFile(report, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

int fail(const char* what) {
    say(std::string("console_probe: ") + what + " failed, error " + std::to_string(GetLastError()) +
        "\n");
    return 2;
}

// A command line from the arguments, each quoted.
std::string commandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += '"';
        line += argv[i];
        line += '"';
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    report = GetStdHandle(STD_OUTPUT_HANDLE);
    const bool detached = argc > 1 && std::string(argv[1]) == "--detached";
    if (detached) {
        --argc;
        ++argv;
    }
    if (argc < 2) {
        say("usage: console_probe [--detached] PROGRAM ARGS...\n");
        return 2;
    }
    // A console of our own, as a command prompt has; none for --detached.
    FreeConsole();
    HANDLE screen = INVALID_HANDLE_VALUE;
    if (!detached) {
        if (!AllocConsole()) return fail("AllocConsole");
        screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
        if (screen == INVALID_HANDLE_VALUE) return fail("opening CONOUT$");
    }

    // No standard handles for the child: what a windowed program started
    // from a prompt gets.
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = nullptr;
    startup.hStdError = nullptr;
    PROCESS_INFORMATION child{};
    std::string line = commandLine(argc, argv);
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, detached ? DETACHED_PROCESS : 0,
                        nullptr, nullptr, &startup, &child)) {
        return fail("CreateProcess");
    }
    if (WaitForSingleObject(child.hProcess, 60000) != WAIT_OBJECT_0) {
        TerminateProcess(child.hProcess, 99);
        return fail("waiting for the program (60 s)");
    }
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);

    if (detached) {
        say("exit status " + std::to_string(status) + "\n");
        return 0;
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen, &info)) return fail("GetConsoleScreenBufferInfo");
    const SHORT width = info.dwSize.X;
    std::string text;
    // The rows written to: up to the cursor's, that one only when the
    // cursor has left its start.
    const SHORT rows = info.dwCursorPosition.X > 0 ? info.dwCursorPosition.Y + 1 : info.dwCursorPosition.Y;
    for (SHORT row = 0; row < rows; ++row) {
        std::string cells(static_cast<std::size_t>(width), ' ');
        DWORD got = 0;
        if (!ReadConsoleOutputCharacterA(screen, &cells[0], static_cast<DWORD>(width), COORD{0, row},
                                         &got)) {
            return fail("ReadConsoleOutputCharacter");
        }
        cells.resize(got);
        const std::size_t end = cells.find_last_not_of(' ');
        text += (end == std::string::npos ? std::string() : cells.substr(0, end + 1)) + "\n";
    }
    say(text);
    say("exit status " + std::to_string(status) + "\n");
    return 0;
}
