// The program's one window in a web page. The toolkit emulation gives the
// canvas and its WebGL context, the display, reshape and idle callbacks; it
// has no menus, window status or title, and delivers the keys and buttons
// otherwise than the desktop toolkit, so the page (thalassor-page.js) takes
// the keyboard and the mouse itself and calls the functions exported below,
// which feed the same callbacks the desktop window registers.
#include "platform/window.h"

#include <GL/glut.h>
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "gl11/context.h"
#include "platform/console.h"
#include "platform/window_setup.h"

static_assert(kDisplayMode == (GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH), "display mode bits");
static_assert(kWindowHidden == GLUT_HIDDEN, "window status of a hidden window");

namespace {

WindowCallbacks callbacks;
void (*closing)() = nullptr;

// A replay held at a tick instead of the live program, when the page asks
// for one (THALASSOR_HOLD_SCRIPT, THALASSOR_HOLD_TICK): the frame drawn as
// the render tool draws it, for comparing the page with the pictures.
struct Hold {
    bool asked = false;
    bool started = false;  // its first slice has run
    bool done = false;
};
Hold hold;

void readHoldRequest() {
    const char* script = std::getenv("THALASSOR_HOLD_SCRIPT");
    if (script == nullptr || *script == '\0') return;
    hold.asked = true;
    callbacks.heldReplayAsked(script, std::getenv("THALASSOR_HOLD_TICK"));
}

// The page's end of a run: no more callbacks, and the page says so.
void quitPage() { emscripten_force_exit(0); }

void input(ReplayEventKind kind, int a0, int a1 = 0, int a2 = 0, int a3 = 0) {
    // While a held replay runs, its script alone moves the world.
    if (hold.started && !hold.done) return;
    callbacks.input(kind, a0, a1, a2, a3);
}

void reshapeCallback(int width, int height) { input(ReplayEventKind::Reshape, width, height); }

void displayCallback() {
    // The last frame is on the screen, so WebGL has taken its calls: asking
    // for their errors costs no wait here.
    gl11::collectEsErrors();
    if (hold.asked && !hold.done) {
        // A slice a frame, so the page answers while a long replay runs; no
        // frame is shown before the held one.
        hold.started = true;
        hold.done = callbacks.runHeldReplay();
        const double tick = static_cast<double>(callbacks.heldReplayTick());
        EM_ASM({ if (Module['thalassorHeld']) Module['thalassorHeld']($0, $1); }, tick, hold.done);
        if (!hold.done) {
            glutPostRedisplay();
            return;
        }
    }
    callbacks.display();
    // The swap here is the toolkit emulation's, which the layer never sees:
    // without the flush the last draws it holds back (the water) stay out.
    glFlush();
    glutSwapBuffers();
    EM_ASM({ if (Module['thalassorFrame']) Module['thalassorFrame'](); });
}

}  // namespace

// The input callbacks as the page delivers them.
extern "C" {

EMSCRIPTEN_KEEPALIVE void thalassorKeyboard(int key) { input(ReplayEventKind::Keyboard, key & 0xFF); }
EMSCRIPTEN_KEEPALIVE void thalassorKeyboardUp(int key) { input(ReplayEventKind::KeyboardUp, key & 0xFF); }
EMSCRIPTEN_KEEPALIVE void thalassorSpecial(int key) { input(ReplayEventKind::Special, key); }
EMSCRIPTEN_KEEPALIVE void thalassorSpecialUp(int key) { input(ReplayEventKind::SpecialUp, key); }
EMSCRIPTEN_KEEPALIVE void thalassorMouse(int button, int state, int x, int y) {
    input(ReplayEventKind::Mouse, button, state, x, y);
}
EMSCRIPTEN_KEEPALIVE void thalassorMotion(int x, int y) { input(ReplayEventKind::Motion, x, y); }
EMSCRIPTEN_KEEPALIVE void thalassorMenu(int value) { input(ReplayEventKind::Menu, value); }
EMSCRIPTEN_KEEPALIVE void thalassorWindowStatus(int state) { input(ReplayEventKind::WindowStatus, state); }
// The page's new size for the canvas: the toolkit's reshape path.
EMSCRIPTEN_KEEPALIVE void thalassorResize(int width, int height) {
    glutReshapeWindow(width, height);
}
// The errors WebGL reported to the layer, for the page's tests.
EMSCRIPTEN_KEEPALIVE double thalassorWebglErrors() {
    gl11::collectEsErrors();
    return static_cast<double>(gl11::esErrorCount());
}
EMSCRIPTEN_KEEPALIVE double thalassorDraws() { return static_cast<double>(gl11::drawCount()); }
// The page is going away: a recording gets its closing line.
EMSCRIPTEN_KEEPALIVE void thalassorPageClosing() {
    if (closing != nullptr) closing();
}

}  // extern "C"

void startWindowToolkit(int& argc, char** argv) { glutInit(&argc, argv); }

void openWindow(const WindowCallbacks& given) {
    callbacks = given;
    readHoldRequest();
    glutInitDisplayMode(kDisplayMode);
    glutInitWindowPosition(kCreateWindowX, kCreateWindowY);
    glutInitWindowSize(kCreateWindowWidth, kCreateWindowHeight);
    std::string error = "the browser gives the page no WebGL";
    if (glutCreateWindow(kCreateWindowName) == 0 ||
        !gl11::attachContext(kCreateWindowWidth, kCreateWindowHeight, error)) {
        const std::string message = "thalassor: cannot draw: " + error + "\n";
        platformWriteConsoleError(message.data(), message.size());
        emscripten_force_exit(1);
    }

    glutDisplayFunc(displayCallback);
    glutReshapeFunc(reshapeCallback);
    // A held replay runs no ticks of its own.
    if (!hold.asked) glutIdleFunc(callbacks.idle);
    EM_ASM({ if (Module['thalassorInputReady']) Module['thalassorInputReady']($0); }, hold.asked);

    for (const PopupMenuEntry& entry : kPopupMenu) {
        EM_ASM({ if (Module['thalassorMenuEntry']) Module['thalassorMenuEntry'](UTF8ToString($0), $1, $2); },
               entry.label, entry.value, kPopupMenuButton);
    }
}

WindowQuit windowQuit() { return quitPage; }

// The page has no close of its own: it tells the program it is going away.
void onWindowClose(void (*given)()) { closing = given; }

// What the toolkit emulation lacks: the page shows the title.
void setWindowTitle(const char* title) {
    EM_ASM({ if (Module['thalassorTitle']) Module['thalassorTitle'](UTF8ToString($0)); }, title);
}
void positionWindow(int x, int y) { glutPositionWindow(x, y); }
void resizeWindow(int width, int height) { glutReshapeWindow(width, height); }
void requestRedisplay() { glutPostRedisplay(); }

void runWindowLoop() { glutMainLoop(); }
