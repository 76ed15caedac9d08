#include "app/window.h"

#include <GL/glut.h>

#include "app/frame_clock.h"
#include "app/input.h"
#include "app/window_setup.h"
#include "render/camera.h"
#include "render/scene.h"

static_assert(kWindowHidden == GLUT_HIDDEN, "window status of a hidden window");

void openWindow() {
    glutInitDisplayMode(kDisplayMode);
    glutInitWindowPosition(kCreateWindowX, kCreateWindowY);
    glutInitWindowSize(kCreateWindowWidth, kCreateWindowHeight);
    glutCreateWindow(kCreateWindowName);
}

void registerCallbacks() {
    glutDisplayFunc(onDisplay);
    glutReshapeFunc(onReshape);
    glutIdleFunc(onIdle);
    glutKeyboardFunc(onKeyboard);
    glutSpecialFunc(onSpecial);
    glutKeyboardUpFunc(onKeyboardUp);
    glutSpecialUpFunc(onSpecialUp);
    glutMouseFunc(onMouse);
    glutMotionFunc(onMotion);
    glutCreateMenu(onMenu);
    // Beyond the set above: lets go of held keys whose releases the hidden
    // window will never see.
    glutWindowStatusFunc(onWindowStatus);
}

void attachPopupMenu() {
    // The menu made last by registerCallbacks is the current one.
    for (const PopupMenuEntry& entry : kPopupMenu) glutAddMenuEntry(entry.label, entry.value);
    glutAttachMenu(kPopupMenuButton);
}

void onDisplay() {
    drawScene();
    glutSwapBuffers();
}
