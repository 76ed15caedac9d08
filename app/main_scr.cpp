// The Windows screensaver's entry (thalassor.scr): the program with its
// demo on from the first tick, in the window the system's arguments choose,
// reading its texture files from its own folder.

#include "app/program.h"
#include "platform/saver.h"

int main(int argc, char** argv) {
    const SaverStart start = beginSaver(argc, argv);
    if (!start.run) return start.exitStatus;
    ProgramFrontEnd frontEnd;
    frontEnd.demoFromStart = true;
    frontEnd.textureDirectory = start.textureDir;
    // The system's arguments are the saver's, not the program's switches.
    return runProgram(1, argv, frontEnd);
}
