// The screensaver's window on Windows, through Win32 and WGL: a topmost
// popup over every monitor, or a child filling the preview window that the
// system names (saverTarget). Full screen it ends on a key, a click or a
// move of the mouse; as a preview, with its parent, also when the parent's
// process dies without destroying it. Between ticks it sleeps until the
// next is due or a message comes, instead of spinning.
#include "platform/window.h"

#include <windows.h>
#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/win32/saver_target.h"
#include "platform/window_setup.h"

namespace {

constexpr const char* kClassName = "ThalassorSaver";
// The pointer may jitter this far from where it was as the saver started.
constexpr int kMoveSlackPx = 4;
constexpr std::uint32_t kParentCheckMs = 250;

WindowCallbacks callbacks;
void (*closing)() = nullptr;
HWND window = nullptr;
HDC dc = nullptr;
HGLRC context = nullptr;
bool redisplay = false;
bool sizeChanged = false;
int width = 0;
int height = 0;
POINT pointerStart{};
bool framesWritten = false;
std::uint32_t parentChecked = 0;

bool fullScreen() { return saverTarget.previewParent == nullptr; }

void endSaver() { PostQuitMessage(0); }

[[noreturn]] void fail(const char* what) {
    const std::string text =
        std::string("thalassor.scr: ") + what + " failed, error " + std::to_string(GetLastError()) + "\n";
    platformWriteConsoleError(text.data(), text.size());
    std::exit(1);
}

bool movedAway(LPARAM position) {
    POINT p{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    ClientToScreen(window, &p);
    return std::abs(p.x - pointerStart.x) > kMoveSlackPx || std::abs(p.y - pointerStart.y) > kMoveSlackPx;
}

// The preview's parent may be gone without telling (its process killed),
// and may have changed its size.
void checkParent() {
    const HWND parent = saverTarget.previewParent;
    if (!IsWindow(parent)) {
        endSaver();
        return;
    }
    RECT area{};
    GetClientRect(parent, &area);
    if (area.right != width || area.bottom != height) {
        MoveWindow(window, 0, 0, area.right, area.bottom, TRUE);
    }
}

// The pixel format and the context, as the window is made.
bool setUpContext(HWND hwnd) {
    dc = GetDC(hwnd);
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    format.cDepthBits = 24;
    format.iLayerType = PFD_MAIN_PLANE;
    const int chosen = ChoosePixelFormat(dc, &format);
    if (chosen == 0 || !SetPixelFormat(dc, chosen, &format)) return false;
    context = wglCreateContext(dc);
    return context != nullptr;
}

LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return setUpContext(hwnd) ? 0 : -1;
        case WM_SIZE:
            width = LOWORD(lParam);
            height = HIWORD(lParam);
            sizeChanged = true;
            return 0;
        case WM_PAINT:
            ValidateRect(hwnd, nullptr);
            redisplay = true;
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_SETCURSOR:
            if (fullScreen()) {
                SetCursor(nullptr);
                return TRUE;
            }
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        // A click ends it as the button comes up: the press's release then
        // has no window left to go to, which Wine's X driver was seen to
        // trip over.
        case WM_LBUTTONUP:
        case WM_MBUTTONUP:
        case WM_RBUTTONUP:
        case WM_XBUTTONUP:
        case WM_MOUSEWHEEL:
            // The preview's input is the settings dialog's, not ours.
            if (fullScreen()) endSaver();
            return 0;
        case WM_MOUSEMOVE:
            // The first one comes as the window appears, where the pointer
            // already was.
            if (fullScreen() && movedAway(lParam)) endSaver();
            return 0;
        case WM_SYSCOMMAND:
            // Not a second saver over this one.
            if ((wParam & 0xFFF0) == SC_SCREENSAVE) return 0;
            break;
        case WM_CLOSE:
        case WM_DESTROY:
            endSaver();
            return 0;
        default:
            break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Opt-in, for the tests: THALASSOR_SAVER_FRAME=FILE writes the first frame,
// as drawn, to FILE (binary PPM). A preview's pixels are the only proof it
// drew, where the system does not show them.
void writeFrameIfAsked() {
    if (framesWritten) return;
    framesWritten = true;
    const char* path = std::getenv("THALASSOR_SAVER_FRAME");
    if (path == nullptr || *path == '\0' || width <= 0 || height <= 0) return;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // Written aside and renamed, so that whoever waits for it reads it whole.
    const std::string part = std::string(path) + ".part";
    std::FILE* out = std::fopen(part.c_str(), "wb");
    if (out == nullptr) return;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    for (int y = height - 1; y >= 0; --y) std::fwrite(&pixels[static_cast<std::size_t>(y) * row], 1, row, out);
    const bool written = std::fclose(out) == 0;
    if (written) MoveFileExA(part.c_str(), path, MOVEFILE_REPLACE_EXISTING);
}

void drawFrame() {
    callbacks.display();
    writeFrameIfAsked();
    SwapBuffers(dc);
}

}  // namespace

void startWindowToolkit(int&, char**) {}

void openWindow(const WindowCallbacks& given) {
    callbacks = given;
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = fullScreen() ? nullptr : LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    if (RegisterClassA(&windowClass) == 0) fail("RegisterClass");

    GetCursorPos(&pointerStart);
    if (fullScreen()) {
        window = CreateWindowExA(WS_EX_TOPMOST, kClassName, kCreateWindowName, WS_POPUP,
                                 GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                                 GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN),
                                 nullptr, nullptr, instance, nullptr);
    } else {
        RECT area{};
        GetClientRect(saverTarget.previewParent, &area);
        window = CreateWindowExA(0, kClassName, kCreateWindowName, WS_CHILD, 0, 0, area.right, area.bottom,
                                 saverTarget.previewParent, nullptr, instance, nullptr);
    }
    if (window == nullptr) fail("CreateWindow");
    if (context == nullptr || !wglMakeCurrent(dc, context)) fail("wglCreateContext");


    RECT area{};
    GetClientRect(window, &area);
    width = area.right;
    height = area.bottom;
    sizeChanged = true;
    ShowWindow(window, SW_SHOW);
    if (fullScreen()) {
        SetForegroundWindow(window);
        ShowCursor(FALSE);
    }
}

WindowQuit windowQuit() { return nullptr; }

void onWindowClose(void (*given)()) { closing = given; }

void setWindowTitle(const char* title) { SetWindowTextA(window, title); }
// The saver's window is the screen's or the preview's: the program's own
// placement does not apply.
void positionWindow(int, int) {}
void resizeWindow(int, int) {}
void requestRedisplay() { redisplay = true; }

void runWindowLoop() {
    MSG message;
    for (;;) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                if (closing != nullptr) closing();
                // The window goes with the process: destroying a full-screen
                // window first costs Wine without a window manager 2 s.
                wglMakeCurrent(nullptr, nullptr);
                wglDeleteContext(context);
                return;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (sizeChanged) {
            sizeChanged = false;
            callbacks.input(ReplayEventKind::Reshape, width, height, 0, 0);
            redisplay = true;
        }
        if (redisplay) {
            redisplay = false;
            drawFrame();
        }
        callbacks.idle();
        // On the clock rather than a timer message, which is not sure to
        // come to a child of another process's window.
        if (!fullScreen() && platformClockMs() - parentChecked >= kParentCheckMs) {
            parentChecked = platformClockMs();
            checkParent();
        }
        if (redisplay || sizeChanged) continue;
        const int wait = callbacks.msUntilNextTick != nullptr ? callbacks.msUntilNextTick() : 0;
        if (wait > 0) MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(wait), QS_ALLINPUT);
    }
}
