// saver_parent MODE SCR [FORM]: plays the screensaver settings' part for the
// preview: a window whose client area is the little screen, and SCR started
// in it as the settings start a preview ("SCR /p HWND", the window's number
// in decimal). It reports on standard output, one fact a line:
//   parent WxH                       the parent's client area
//   child CLASS WxH saver|other      its child window: class, client size,
//                                    and whether the saver's process owns it
//   saver ended, exit status N       after the parent went (MODE below)
// MODE destroy: once the saver has written its first frame (the file that
// THALASSOR_SAVER_FRAME names, as the saver does when asked), destroys the
// parent window, after making it larger (and reporting "parent WxH, child
// WxH" once the child has followed); FORM, after SCR, is the preview's argument with HWND for
// the window's number ("/p HWND" by default, as the settings write it). MODE kill: the parent lives in a process of its own (this
// program as MODE host), which is killed instead, its window left to the
// system. MODE name: prints SCR's string resource 1, the name Windows lists
// a screensaver by.
// Exit status 0, or 2 when something could not be set up or did not come
// in time (with a line saying what).
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr int kPreviewWidth = 152;
constexpr int kPreviewHeight = 112;
constexpr int kResizedWidth = 200;
constexpr int kResizedHeight = 150;
constexpr DWORD kStartMs = 60000;  // Wine's start and the textures included
constexpr DWORD kEndMs = 15000;

// How the settings start a preview; HWND stands for the window's number.
constexpr const char* kControlPanelForm = "/p HWND";

HANDLE report = INVALID_HANDLE_VALUE;

void say(const std::string& text) {
    DWORD written = 0;
    WriteFile(report, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

int fail(const std::string& what) {
    say("saver_parent: " + what + ", error " + std::to_string(GetLastError()) + "\n");
    return 2;
}

void pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Waits up to ms for done(), pumping this thread's messages: the preview's
// child shares the parent's input, which must not stall.
template <typename Done>
bool waitFor(DWORD ms, Done done) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        pump();
    }
    return true;
}

std::string frameFile() {
    const char* path = std::getenv("THALASSOR_SAVER_FRAME");
    return path != nullptr ? path : "";
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string size(HWND window) {
    RECT area{};
    GetClientRect(window, &area);
    return std::to_string(area.right) + "x" + std::to_string(area.bottom);
}

HWND makeParent() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "SaverPreviewParent";
    RegisterClassA(&windowClass);
    RECT frame{0, 0, kPreviewWidth, kPreviewHeight};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    const HWND parent = CreateWindowA("SaverPreviewParent", "Preview", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                      frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                      windowClass.hInstance, nullptr);
    pump();
    return parent;
}

// The parent, the saver in it and the report of its child; the saver's
// process in saver.
int startPreview(const char* scr, std::string form, HWND& parent, PROCESS_INFORMATION& saver) {
    parent = makeParent();
    if (parent == nullptr) return fail("CreateWindow");
    say("parent " + size(parent) + "\n");
    form.replace(form.find("HWND"), 4, std::to_string(reinterpret_cast<std::uintptr_t>(parent)));
    std::string line = std::string("\"") + scr + "\" " + form;
    // The saver's console lines go nowhere: the report is this program's.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE nowhere = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                       OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = nowhere;
    startup.hStdError = nowhere;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &saver)) {
        return fail("CreateProcess " + line);
    }
    HWND child = nullptr;
    if (!waitFor(kStartMs, [&] { return (child = FindWindowExA(parent, nullptr, nullptr, nullptr)) != nullptr; })) {
        return fail("no child window in the parent after " + std::to_string(kStartMs / 1000) + " s");
    }
    char name[256] = "";
    GetClassNameA(child, name, sizeof name);
    DWORD owner = 0;
    GetWindowThreadProcessId(child, &owner);
    // Its size once the saver has shown it.
    waitFor(2000, [&] { return IsWindowVisible(child) != FALSE; });
    say(std::string("child ") + name + " " + size(child) + (owner == saver.dwProcessId ? " saver" : " other") + "\n");
    return 0;
}

int reportEnd(HANDLE saver) {
    if (WaitForSingleObject(saver, kEndMs) != WAIT_OBJECT_0) {
        TerminateProcess(saver, 99);
        say("saver still running " + std::to_string(kEndMs / 1000) + " s after its parent went\n");
        return 0;
    }
    DWORD status = 0;
    GetExitCodeProcess(saver, &status);
    say("saver ended, exit status " + std::to_string(status) + "\n");
    return 0;
}

bool waitForFrame(HANDLE saver) {
    const std::string path = frameFile();
    return waitFor(kStartMs, [&] {
        return (!path.empty() && exists(path)) || WaitForSingleObject(saver, 0) == WAIT_OBJECT_0;
    });
}

// The parent's client area made larger, as a settings dialog may be
// resized; the child's size once it has followed (or after 5 s).
void resizeParent(HWND parent) {
    RECT frame{0, 0, kResizedWidth, kResizedHeight};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    SetWindowPos(parent, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    const HWND child = FindWindowExA(parent, nullptr, nullptr, nullptr);
    const std::string wanted = std::to_string(kResizedWidth) + "x" + std::to_string(kResizedHeight);
    waitFor(5000, [&] { return child != nullptr && size(child) == wanted; });
    say("parent " + size(parent) + ", child " + (child != nullptr ? size(child) : std::string("gone")) + "\n");
}

int destroyMode(const char* scr, const std::string& form) {
    HWND parent = nullptr;
    PROCESS_INFORMATION saver{};
    if (const int failed = startPreview(scr, form, parent, saver)) return failed;
    if (!waitForFrame(saver.hProcess)) return fail("no frame from the saver");
    resizeParent(parent);
    DestroyWindow(parent);
    return reportEnd(saver.hProcess);
}

// The host: the preview, then the saver's process id for the watcher, and
// then it waits to be killed.
int hostMode(const char* scr) {
    HWND parent = nullptr;
    PROCESS_INFORMATION saver{};
    if (const int failed = startPreview(scr, kControlPanelForm, parent, saver)) return failed;
    say("saver pid " + std::to_string(saver.dwProcessId) + "\n");
    for (;;) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
        pump();
    }
}

int killMode(const char* scr) {
    char self[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    if (length == 0 || length >= sizeof self) return fail("GetModuleFileName");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return fail("CreatePipe");
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::string line = std::string("\"") + self + "\" host \"" + scr + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION host{};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &host)) {
        return fail("CreateProcess " + line);
    }
    CloseHandle(writeEnd);
    // The host's lines, passed on, up to the saver's process id.
    std::string text;
    std::size_t pidAt = std::string::npos;
    while ((pidAt = text.find("saver pid ")) == std::string::npos || text.find('\n', pidAt) == std::string::npos) {
        char buffer[256];
        DWORD got = 0;
        if (!ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) || got == 0) {
            say(text);
            return fail("the host ended before it named the saver");
        }
        text.append(buffer, got);
    }
    say(text.substr(0, pidAt));
    const DWORD pid = static_cast<DWORD>(std::strtoul(text.c_str() + pidAt + 10, nullptr, 10));
    const HANDLE saver = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
    if (saver == nullptr) return fail("OpenProcess " + std::to_string(pid));
    if (!waitForFrame(saver)) return fail("no frame from the saver");
    TerminateProcess(host.hProcess, 9);
    WaitForSingleObject(host.hProcess, kEndMs);
    return reportEnd(saver);
}

int nameMode(const char* scr) {
    const HMODULE module = LoadLibraryExA(scr, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) return fail(std::string("LoadLibraryEx ") + scr);
    char name[256] = "";
    if (LoadStringA(module, 1, name, sizeof name) == 0) return fail("LoadString 1");
    say(std::string("name ") + name + "\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    report = GetStdHandle(STD_OUTPUT_HANDLE);
    std::string mode = argc == 3 || argc == 4 ? argv[1] : "";
    if (mode == "destroy") {
        const std::string form = argc == 4 ? argv[3] : kControlPanelForm;
        if (form.find("HWND") == std::string::npos) return fail("the form " + form + " has no HWND");
        return destroyMode(argv[2], form);
    }
    if (argc != 3) mode.clear();
    if (mode == "kill") return killMode(argv[2]);
    if (mode == "host") return hostMode(argv[2]);
    if (mode == "name") return nameMode(argv[2]);
    say("usage: saver_parent destroy SCR [FORM] | kill SCR | name SCR\n");
    return 2;
}
