// The program itself, whichever window shows it: the help switches, the
// window with the program's callbacks, the recording, the scene, then the
// window's event loop. Each front-end's main (the desktop's, the web page's,
// the screensaver's) calls it with what that front-end adds.
#pragma once

#include <cstdint>

struct ProgramFrontEnd {
    // A web page's replay held at a tick instead of the live program; null
    // where the front-end has none (the desktop window never asks).
    void (*heldReplayAsked)(const char* script, const char* tick) = nullptr;
    bool (*runHeldReplay)() = nullptr;
    std::int64_t (*heldReplayTick)() = nullptr;
    // A screensaver's run: the demo switched on before the first tick by the
    // Backspace key's event, so that its recording replays like any other.
    bool demoFromStart = false;
    // The folder the texture files are read from, entered after the
    // recording has opened (a relative recording path stays where the
    // program was started); null: the working directory.
    const char* textureDirectory = nullptr;
};

// Runs the program; returns its exit status where the window's loop returns.
int runProgram(int argc, char** argv, const ProgramFrontEnd& frontEnd);
