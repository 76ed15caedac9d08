// The program's one window in a web page. The toolkit emulation gives the
// canvas and its WebGL context, the display, reshape and idle callbacks; it
// has no menus, window status or title, and delivers the keys and buttons
// otherwise than the desktop toolkit, so the page (thalassor-page.js) takes
// the keyboard and the mouse itself and calls the functions exported below,
// which feed the same callbacks the desktop window registers.
#include "app/window.h"

#include <GL/glut.h>
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "app/console.h"
#include "app/events.h"
#include "app/frame_clock.h"
#include "app/input.h"
#include "app/program_state.h"
#include "app/recorder.h"
#include "app/window_setup.h"
#include "gl11/context.h"
#include "render/camera.h"
#include "render/scene.h"
#include "replay/script.h"
#include "sim/world.h"
#include "tools/common/replay_cli.h"

static_assert(kWindowHidden == GLUT_HIDDEN, "window status of a hidden window");

namespace {

bool closeFinishesRecording = false;

// A replay held at a tick instead of the live program, when the page asks
// for one (THALASSOR_HOLD_SCRIPT, THALASSOR_HOLD_TICK): the frame drawn as
// the render tool draws it, for comparing the page with the pictures.
struct Hold {
    bool asked = false;
    bool done = false;
    std::string script;
    std::int64_t tick = 0;
};
Hold hold;

void readHoldRequest() {
    const char* script = std::getenv("THALASSOR_HOLD_SCRIPT");
    if (script == nullptr || *script == '\0') return;
    hold.asked = true;
    hold.script = script;
    const char* tick = std::getenv("THALASSOR_HOLD_TICK");
    std::int64_t ticks = 0;
    if (tick != nullptr && !parseInteger(tick, 0, 100000000, ticks)) {
        consoleWarning("thalassor: the tick to hold at, '%s', is no number from 0 on\n", tick);
        ticks = 0;
    }
    hold.tick = ticks;
}

void runHeldReplay() {
    hold.done = true;
    ReplayScript script;
    std::string error;
    if (!readReplayScript(hold.script, script, error)) {
        consoleWarning("thalassor: %s\n", error.c_str());
        return;
    }
    runReplay(script, hold.tick, [](std::int64_t) {});
}

// The page's end of a run: no more callbacks, and the page says so.
void quitPage() { emscripten_force_exit(0); }

// Each input hands its event to the one event path, which puts it on
// record and acts on it, as the desktop window's callbacks do.
void reshapeCallback(int width, int height) { deliverEvent(ReplayEventKind::Reshape, width, height); }

}  // namespace

// What the toolkit emulation lacks: the page shows the title.
extern "C" void glutSetWindowTitle(const char* title) {
    EM_ASM({ if (Module['thalassorTitle']) Module['thalassorTitle'](UTF8ToString($0)); }, title);
}

// The input callbacks as the page delivers them.
extern "C" {

EMSCRIPTEN_KEEPALIVE void thalassorKeyboard(int key) {
    deliverEvent(ReplayEventKind::Keyboard, key & 0xFF);
}
EMSCRIPTEN_KEEPALIVE void thalassorKeyboardUp(int key) {
    deliverEvent(ReplayEventKind::KeyboardUp, key & 0xFF);
}
EMSCRIPTEN_KEEPALIVE void thalassorSpecial(int key) { deliverEvent(ReplayEventKind::Special, key); }
EMSCRIPTEN_KEEPALIVE void thalassorSpecialUp(int key) { deliverEvent(ReplayEventKind::SpecialUp, key); }
EMSCRIPTEN_KEEPALIVE void thalassorMouse(int button, int state, int x, int y) {
    deliverEvent(ReplayEventKind::Mouse, button, state, x, y);
}
EMSCRIPTEN_KEEPALIVE void thalassorMotion(int x, int y) { deliverEvent(ReplayEventKind::Motion, x, y); }
EMSCRIPTEN_KEEPALIVE void thalassorMenu(int value) { deliverEvent(ReplayEventKind::Menu, value); }
EMSCRIPTEN_KEEPALIVE void thalassorWindowStatus(int state) {
    deliverEvent(ReplayEventKind::WindowStatus, state);
}
// The page's new size for the canvas: the toolkit's reshape path.
EMSCRIPTEN_KEEPALIVE void thalassorResize(int width, int height) {
    glutReshapeWindow(width, height);
}
// The errors WebGL reported to the layer, for the page's tests.
EMSCRIPTEN_KEEPALIVE double thalassorWebglErrors() {
    return static_cast<double>(gl11::esErrorCount());
}
EMSCRIPTEN_KEEPALIVE double thalassorDraws() { return static_cast<double>(gl11::drawCount()); }
// The page is going away: a recording gets its closing line.
EMSCRIPTEN_KEEPALIVE void thalassorPageClosing() {
    if (closeFinishesRecording) finishRecording();
}

}  // extern "C"

void openWindow() {
    readHoldRequest();
    glutInitDisplayMode(kDisplayMode);
    glutInitWindowPosition(kCreateWindowX, kCreateWindowY);
    glutInitWindowSize(kCreateWindowWidth, kCreateWindowHeight);
    std::string error = "the browser gives the page no WebGL";
    if (glutCreateWindow(kCreateWindowName) == 0 ||
        !gl11::attachContext(kCreateWindowWidth, kCreateWindowHeight, error)) {
        consoleWarning("thalassor: cannot draw: %s\n", error.c_str());
        emscripten_force_exit(1);
    }
    quitHandler = quitPage;
}

void registerCallbacks() {
    reshapeHook = onReshape;
    glutDisplayFunc(onDisplay);
    glutReshapeFunc(reshapeCallback);
    // A held replay runs no ticks of its own.
    if (!hold.asked) glutIdleFunc(onIdle);
    EM_ASM({ if (Module['thalassorInputReady']) Module['thalassorInputReady']($0); }, hold.asked);
}

void finishRecordingOnClose() { closeFinishesRecording = true; }

void attachPopupMenu() {
    for (const PopupMenuEntry& entry : kPopupMenu) {
        EM_ASM({ if (Module['thalassorMenuEntry']) Module['thalassorMenuEntry'](UTF8ToString($0), $1, $2); },
               entry.label, entry.value, kPopupMenuButton);
    }
}

void onDisplay() {
    if (hold.asked && !hold.done) runHeldReplay();
    deliverEvent(ReplayEventKind::Display);  // the displayed pose's refresh, on record
    drawScene(world, SceneTextures{program.sandTextureLoaded != 0, program.surfaceTextureLoaded != 0});
    // The swap here is the toolkit emulation's, which the layer never sees:
    // without the flush the last draws it holds back (the water) stay out.
    glFlush();
    glutSwapBuffers();
    EM_ASM({ if (Module['thalassorFrame']) Module['thalassorFrame'](); });
}
