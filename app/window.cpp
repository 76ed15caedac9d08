#include "app/window.h"

#include <GL/glut.h>

#include "app/frame_clock.h"
#include "app/input.h"
#include "app/window_setup.h"
#include "render/camera.h"
#include "render/scene.h"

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
