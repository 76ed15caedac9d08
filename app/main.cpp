// The program entry: help switches, the window, the callbacks and the menu,
// the scene, then the toolkit's event loop for the rest of the process.

#include <GL/glut.h>

#include <cstdlib>
#include <string>

#include "app/console.h"
#include "app/frame_clock.h"
#include "app/help_switches.h"
#include "app/init_scene.h"
#include "app/platform_clock.h"
#include "app/recorder.h"
#include "app/window.h"

namespace {
// A function of our own: the toolkit's may use another calling convention.
void requestRedisplay() { glutPostRedisplay(); }

// Opt-in, by the environment alone: THALASSOR_RECORD=FILE records the
// session to FILE. A file that cannot be opened costs one warning; the
// program runs on without a recording.
void startRecordingIfAsked() {
    const char* path = std::getenv("THALASSOR_RECORD");
    if (path == nullptr || *path == '\0') return;
    std::string error;
    if (!startRecording(path, error)) {
        consoleWarning("Cannot record to %s: %s; running without a recording\n", path,
                       error.c_str());
        return;
    }
    finishRecordingOnClose();
}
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
    startRecordingIfAsked();
    initScene();
    glutMainLoop();
    return 0;
}
