#include "app/window.h"

#include <GL/freeglut.h>

#include "app/frame_clock.h"
#include "app/input.h"
#include "app/program_state.h"
#include "app/recorder.h"
#include "app/window_setup.h"
#include "render/camera.h"
#include "render/scene.h"
#include "sim/display_pose.h"
#include "sim/world.h"

static_assert(kWindowHidden == GLUT_HIDDEN, "window status of a hidden window");

namespace {

// The input callbacks as registered: each is put on record (when a recording
// runs) before it acts, so a quit it causes comes after its own line.
void reshapeCallback(int width, int height) {
    recordEvent(ReplayEventKind::Reshape, width, height);
    onReshape(width, height);
    // A minimised window (height 0) keeps the size it had.
    if (height != 0) program.window = {width, height};
}
void keyboardCallback(unsigned char key, int x, int y) {
    recordEvent(ReplayEventKind::Keyboard, key);
    onKeyboard(key, x, y);
}
void keyboardUpCallback(unsigned char key, int x, int y) {
    recordEvent(ReplayEventKind::KeyboardUp, key);
    onKeyboardUp(key, x, y);
}
void specialCallback(int key, int x, int y) {
    recordEvent(ReplayEventKind::Special, key);
    onSpecial(key, x, y);
}
void specialUpCallback(int key, int x, int y) {
    recordEvent(ReplayEventKind::SpecialUp, key);
    onSpecialUp(key, x, y);
}
void mouseCallback(int button, int state, int x, int y) {
    recordEvent(ReplayEventKind::Mouse, button, state, x, y);
    onMouse(button, state, x, y);
}
void motionCallback(int x, int y) {
    recordEvent(ReplayEventKind::Motion, x, y);
    onMotion(x, y);
}
void menuCallback(int value) {
    recordEvent(ReplayEventKind::Menu, value);
    onMenu(value);
}
void windowStatusCallback(int state) {
    recordEvent(ReplayEventKind::WindowStatus, state);
    onWindowStatus(state);
}

}  // namespace

void openWindow() {
    glutInitDisplayMode(kDisplayMode);
    glutInitWindowPosition(kCreateWindowX, kCreateWindowY);
    glutInitWindowSize(kCreateWindowWidth, kCreateWindowHeight);
    glutCreateWindow(kCreateWindowName);
}

void registerCallbacks() {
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
    recordFrame(refreshDisplayPose());
    drawScene(world, SceneTextures{program.sandTextureLoaded != 0, program.surfaceTextureLoaded != 0});
    glutSwapBuffers();
}
