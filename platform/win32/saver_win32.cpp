// What Windows asks of a .scr, from its command line: "/s" full screen,
// "/p HWND" a preview inside that window, "/c" (or "/c:HWND", or no
// argument) the settings, "/a HWND" a password change, which only old
// Windows asked for and this saver has none of. The letter comes after '/'
// or '-', in either case, and the window's number (decimal) after a space,
// a colon or nothing: "/p 1234", "/p:1234" and "/P1234" are the same.
#include "platform/saver.h"

#include <windows.h>

#include <cctype>
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/win32/saver_target.h"

SaverTarget saverTarget;

namespace {

constexpr const char* kName = "Thalassor";
constexpr int kBadArguments = 2;

const char kUsage[] =
    "Usage: thalassor.scr [/s | /p HWND | /c[:HWND] | /a HWND]\n"
    "The aquarium as a screensaver, its demo autopilot on from the start.\n"
    "  /s         full screen, until a key, a click or a move of the mouse\n"
    "  /p HWND    a preview inside the window HWND (decimal), until it goes\n"
    "  /c[:HWND]  the settings box (also with no argument); there are none\n"
    "  /a HWND    a password change: there is none, so it exits\n"
    "The letter may follow '-' as well as '/', in either case, and HWND a\n"
    "colon, a space or nothing. Install it with a right-click, Install.\n";

void say(const std::string& text) { platformWriteConsole(text.data(), text.size()); }

int refuse(const std::string& problem) {
    const std::string text = "thalassor.scr: " + problem + " (try /?)\n";
    platformWriteConsoleError(text.data(), text.size());
    return kBadArguments;
}

// A window's number as Windows writes it: decimal digits only, not 0.
bool parseWindow(const std::string& text, HWND& window) {
    if (text.empty() || text.size() > 20) return false;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const std::uint64_t next = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (next / 10 != value) return false;  // beyond 64 bits
        value = next;
    }
    if (value == 0) return false;
    window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
    return true;
}

// The folder of this .scr, from the system rather than the working
// directory, which Windows sets as it likes.
const char* ownFolder() {
    static std::string folder;
    char path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) return nullptr;
    folder.assign(path, length);
    const std::size_t slash = folder.find_last_of("\\/");
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
    return folder.c_str();
}

void showSettings(HWND owner) {
    const std::string text = std::string(kName) + " " + THALASSOR_VERSION +
                             "\n\nA real-time 3-D aquarium as a screensaver: the demo autopilot drives "
                             "the vessel, switches views and flies the camera around the tank."
                             "\n\nThis screensaver has no settings.";
    if (owner != nullptr && !IsWindow(owner)) owner = nullptr;
    MessageBoxA(owner, text.c_str(), kName, MB_OK | MB_ICONINFORMATION);
}

bool isHelp(const std::string& arg) {
    return arg == "/?" || arg == "-?" || arg == "/h" || arg == "/H" || arg == "-h" || arg == "-H" ||
           arg == "--help";
}

}  // namespace

SaverStart beginSaver(int argc, char** argv) {
    SaverStart start;
    if (argc < 2) {
        showSettings(nullptr);
        return start;
    }
    const std::string arg = argv[1];
    if (isHelp(arg) || arg == "--version") {
        if (argc > 2) {
            start.exitStatus = refuse("'" + arg + "' takes no more arguments");
        } else {
            say(arg == "--version" ? std::string("thalassor.scr ") + THALASSOR_VERSION + "\n" : kUsage);
        }
        return start;
    }
    if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) {
        start.exitStatus = refuse("unknown argument '" + arg + "'");
        return start;
    }
    const char mode = static_cast<char>(std::tolower(static_cast<unsigned char>(arg[1])));
    std::string rest = arg.substr(2);
    if (!rest.empty() && rest[0] == ':') rest = rest.substr(1);
    // The window's number, glued on or as the next argument.
    const bool glued = arg.size() > 2;
    const int extra = argc - 2;
    std::string number = glued ? rest : (extra > 0 ? std::string(argv[2]) : std::string());
    const int used = glued ? 0 : (extra > 0 ? 1 : 0);
    if (extra > used) {
        start.exitStatus = refuse("too many arguments after '" + arg + "'");
        return start;
    }
    HWND window = nullptr;
    switch (mode) {
        case 's':
            if (!number.empty()) {
                start.exitStatus = refuse("'/s' takes no window, got '" + number + "'");
                return start;
            }
            start.run = true;
            break;
        case 'p':
            if (!parseWindow(number, window)) {
                start.exitStatus = refuse("'/p' needs the preview window's number (decimal), got '" +
                                          number + "'");
                return start;
            }
            if (!IsWindow(window)) {
                start.exitStatus = refuse("'/p': there is no window " + number);
                return start;
            }
            saverTarget.previewParent = window;
            start.run = true;
            break;
        case 'c':
            if (!number.empty() && !parseWindow(number, window)) {
                start.exitStatus = refuse("'/c' takes the owner window's number (decimal), got '" +
                                          number + "'");
                return start;
            }
            showSettings(window);
            return start;
        case 'a':
            // No password of its own to change.
            return start;
        default:
            start.exitStatus = refuse("unknown argument '" + arg + "'");
            return start;
    }
    start.textureDir = ownFolder();
    return start;
}
