// The program's one window on the desktop, through freeglut. Toolkit wiring
// only: what each callback does is the program's (WindowCallbacks).
#include "platform/window.h"

#include <GL/freeglut.h>

#include "platform/window_setup.h"

static_assert(kDisplayMode == (GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH), "display mode bits");
static_assert(kWindowHidden == GLUT_HIDDEN, "window status of a hidden window");

namespace {

WindowCallbacks callbacks;

// The input callbacks as registered: each hands its event to the program.
// Key events carry no pointer position: the handlers ignore it.
void reshapeCallback(int width, int height) { callbacks.input(ReplayEventKind::Reshape, width, height, 0, 0); }
void keyboardCallback(unsigned char key, int, int) { callbacks.input(ReplayEventKind::Keyboard, key, 0, 0, 0); }
void keyboardUpCallback(unsigned char key, int, int) {
    callbacks.input(ReplayEventKind::KeyboardUp, key, 0, 0, 0);
}
void specialCallback(int key, int, int) { callbacks.input(ReplayEventKind::Special, key, 0, 0, 0); }
void specialUpCallback(int key, int, int) { callbacks.input(ReplayEventKind::SpecialUp, key, 0, 0, 0); }
void mouseCallback(int button, int state, int x, int y) {
    callbacks.input(ReplayEventKind::Mouse, button, state, x, y);
}
void motionCallback(int x, int y) { callbacks.input(ReplayEventKind::Motion, x, y, 0, 0); }
void menuCallback(int value) { callbacks.input(ReplayEventKind::Menu, value, 0, 0, 0); }
void windowStatusCallback(int state) { callbacks.input(ReplayEventKind::WindowStatus, state, 0, 0, 0); }

void displayCallback() {
    callbacks.display();
    glutSwapBuffers();
}

}  // namespace

void startWindowToolkit(int& argc, char** argv) { glutInit(&argc, argv); }

void openWindow(const WindowCallbacks& given) {
    callbacks = given;
    glutInitDisplayMode(kDisplayMode);
    glutInitWindowPosition(kCreateWindowX, kCreateWindowY);
    glutInitWindowSize(kCreateWindowWidth, kCreateWindowHeight);
    glutCreateWindow(kCreateWindowName);

    glutDisplayFunc(displayCallback);
    glutReshapeFunc(reshapeCallback);
    glutIdleFunc(callbacks.idle);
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

    // The menu just made is the current one.
    for (const PopupMenuEntry& entry : kPopupMenu) glutAddMenuEntry(entry.label, entry.value);
    glutAttachMenu(kPopupMenuButton);
}

WindowQuit windowQuit() { return nullptr; }

// The toolkit calls it as the window closes and then ends the process.
void onWindowClose(void (*closing)()) { glutCloseFunc(closing); }

void setWindowTitle(const char* title) { glutSetWindowTitle(title); }
void positionWindow(int x, int y) { glutPositionWindow(x, y); }
void resizeWindow(int width, int height) { glutReshapeWindow(width, height); }
void requestRedisplay() { glutPostRedisplay(); }

void runWindowLoop() { glutMainLoop(); }
