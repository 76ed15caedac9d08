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
// Key events carry no pointer position: the handlers ignore it.
void reshapeCallback(int width, int height) { deliverEvent(ReplayEventKind::Reshape, width, height); }
void keyboardCallback(unsigned char key, int, int) { deliverEvent(ReplayEventKind::Keyboard, key); }
void keyboardUpCallback(unsigned char key, int, int) { deliverEvent(ReplayEventKind::KeyboardUp, key); }
void specialCallback(int key, int, int) { deliverEvent(ReplayEventKind::Special, key); }
void specialUpCallback(int key, int, int) { deliverEvent(ReplayEventKind::SpecialUp, key); }
void mouseCallback(int button, int state, int x, int y) {
    deliverEvent(ReplayEventKind::Mouse, button, state, x, y);
}
void motionCallback(int x, int y) { deliverEvent(ReplayEventKind::Motion, x, y); }
void menuCallback(int value) { deliverEvent(ReplayEventKind::Menu, value); }
void windowStatusCallback(int state) { deliverEvent(ReplayEventKind::WindowStatus, state); }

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
    deliverEvent(ReplayEventKind::Display);  // the displayed pose's refresh, on record
    drawScene(world, SceneTextures{program.sandTextureLoaded != 0, program.surfaceTextureLoaded != 0});
    glutSwapBuffers();
}
