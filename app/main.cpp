// The program entry: help switches, the window, the callbacks and the menu,
// the scene, then the toolkit's event loop for the rest of the process.

#include <GL/glut.h>

#include "app/frame_clock.h"
#include "app/help_switches.h"
#include "app/init_scene.h"
#include "app/platform_clock.h"
#include "app/window.h"

namespace {
// A function of our own: the toolkit's may use another calling convention.
void requestRedisplay() { glutPostRedisplay(); }
}  // namespace

int main(int argc, char** argv) {
    // Answered before the toolkit starts, because starting it needs a
    // display: the help must work on a console without one.
    if (helpRequested(argc, argv)) {
        writeUsage();
        return 0;
    }
    platformClockBegin();
    glutInit(&argc, argv);
    openWindow();
    registerCallbacks();
    attachPopupMenu();
    frameClockHooks.requestRedraw = requestRedisplay;
    initScene();
    glutMainLoop();
    return 0;
}
