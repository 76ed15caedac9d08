#include "app/window.h"

#include <GL/freeglut.h>

#include "app/events.h"
#include "app/frame_clock.h"
#include "app/input.h"
#include "app/program_state.h"
#include "app/recorder.h"
#include "app/window_setup.h"
#include "render/camera.h"
#include "render/scene.h"
#include "sim/world.h"

static_assert(kWindowHidden == GLUT_HIDDEN, "window status of a hidden window");

namespace {

// The input callbacks as registered: each hands its event to the one event
// path, which puts it on record and acts on it.
void deliver(ReplayEventKind kind, int a0 = 0, int a1 = 0, int a2 = 0, int a3 = 0) {
    ReplayEvent event;
    event.kind = kind;
    event.args[0] = a0;
    event.args[1] = a1;
    event.args[2] = a2;
    event.args[3] = a3;
    deliverEvent(event);
}
// Key events carry no pointer position: the handlers ignore it.
void reshapeCallback(int width, int height) { deliver(ReplayEventKind::Reshape, width, height); }
void keyboardCallback(unsigned char key, int, int) { deliver(ReplayEventKind::Keyboard, key); }
void keyboardUpCallback(unsigned char key, int, int) { deliver(ReplayEventKind::KeyboardUp, key); }
void specialCallback(int key, int, int) { deliver(ReplayEventKind::Special, key); }
void specialUpCallback(int key, int, int) { deliver(ReplayEventKind::SpecialUp, key); }
void mouseCallback(int button, int state, int x, int y) {
    deliver(ReplayEventKind::Mouse, button, state, x, y);
}
void motionCallback(int x, int y) { deliver(ReplayEventKind::Motion, x, y); }
void menuCallback(int value) { deliver(ReplayEventKind::Menu, value); }
void windowStatusCallback(int state) { deliver(ReplayEventKind::WindowStatus, state); }

}  // namespace

void openWindow() {
    glutInitDisplayMode(kDisplayMode);
    glutInitWindowPosition(kCreateWindowX, kCreateWindowY);
    glutInitWindowSize(kCreateWindowWidth, kCreateWindowHeight);
    glutCreateWindow(kCreateWindowName);
}

void registerCallbacks() {
    reshapeHook = onReshape;
    glutDisplayFunc(onDisplay);
    glutReshapeFunc(reshapeCallback);
    glutIdleFunc(onIdle);
    glutKeyboardFunc(keyboardCallback);
    glutSpecialFunc(specialCallback);
    glutKeyboardUpFunc(keyboardUpCallback);
    glutSpecialUpFunc(specialUpCallback);
    glutMouseFunc(mouseCallback);
    glutMotionFunc(motionCallback);
    glutCreateMenu(menuCallback);
    // Beyond the set above: lets go of held keys whose releases the hidden
    // window will never see.
    glutWindowStatusFunc(windowStatusCallback);
}

void finishRecordingOnClose() {
    // The toolkit calls this as the window closes and then ends the process.
    glutCloseFunc(finishRecording);
}

void attachPopupMenu() {
    // The menu made last by registerCallbacks is the current one.
    for (const PopupMenuEntry& entry : kPopupMenu) glutAddMenuEntry(entry.label, entry.value);
    glutAttachMenu(kPopupMenuButton);
}

void onDisplay() {
    deliver(ReplayEventKind::Display);  // the displayed pose's refresh, on record
    drawScene(world, SceneTextures{program.sandTextureLoaded != 0, program.surfaceTextureLoaded != 0});
    glutSwapBuffers();
}
