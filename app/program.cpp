// The program over whichever window is linked: help switches, the window
// with the program's callbacks, the scene, then the window's event loop.
#include "app/program.h"

#include <cstdlib>
#include <string>

#include "app/console_messages.h"
#include "app/events.h"
#include "app/frame_clock.h"
#include "app/help_switches.h"
#include "app/init_scene.h"
#include "app/input.h"
#include "app/key_bindings.h"
#include "app/program_state.h"
#include "app/recorder.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/window.h"
#include "render/camera.h"
#include "render/scene.h"
#include "sim/world.h"

namespace {

// Draws the frame; the window shows it.
void showFrame() {
    deliverEvent(ReplayEventKind::Display);  // the displayed pose's refresh, on record
    drawScene(world, SceneTextures{program.sandTextureLoaded != 0, program.surfaceTextureLoaded != 0});
}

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
    // The closing line is written as the user closes the window.
    onWindowClose(finishRecording);
}

// A folder that cannot be entered costs one warning; the texture loads then
// report their failure on their console lines as usual.
void enterTextureDirectory(const char* directory) {
    if (directory == nullptr) return;
    std::string error;
    if (!changeDirectory(directory, error)) {
        consoleWarning("thalassor: cannot enter the texture folder %s: %s\n", directory,
                       error.c_str());
    }
}

}  // namespace

int runProgram(int argc, char** argv, const ProgramFrontEnd& frontEnd) {
    // Answered before the toolkit starts, because starting it needs a
    // display: the help must work on a console without one.
    if (helpRequested(argc, argv)) {
        writeUsage();
        return 0;
    }
    platformClockBegin();
    startWindowToolkit(argc, argv);
    reshapeHook = onReshape;
    openWindow(WindowCallbacks{showFrame, onIdle, deliverEvent, frontEnd.heldReplayAsked,
                               frontEnd.runHeldReplay, frontEnd.heldReplayTick, msUntilNextTick});
    if (const WindowQuit quit = windowQuit()) quitHandler = quit;
    frameClockHooks.requestRedraw = requestRedisplay;
    startRecordingIfAsked();
    enterTextureDirectory(frontEnd.textureDirectory);
    initScene();
    if (frontEnd.demoFromStart) deliverEvent(ReplayEventKind::Keyboard, keys::kBackspace, 0, 0, 0);
    runWindowLoop();
    return 0;
}
