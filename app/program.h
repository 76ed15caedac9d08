// The program itself, whichever window shows it: the help switches, the
// window with the program's callbacks, the recording, the scene, then the
// window's event loop. Each front-end's main (the desktop's, the web page's)
// calls it with what that front-end adds.
#pragma once

struct ProgramFrontEnd {
    // A web page's replay held at a tick instead of the live program; null
    // where the front-end has none (the desktop window never asks).
    void (*heldReplayAsked)(const char* script, const char* tick) = nullptr;
    void (*runHeldReplay)() = nullptr;
    // A screensaver's run: the demo switched on at tick 0, as the first
    // event on the one event path, so that its recording replays the same.
    bool demoFromStart = false;
    // Where the texture files are, for a front-end whose working directory
    // is arbitrary; null for the working directory.
    const char* textureDir = nullptr;
};

// Runs the program; returns its exit status where the window's loop returns.
int runProgram(int argc, char** argv, const ProgramFrontEnd& frontEnd);
