// The web page's entry: the program in the page's window, which can also
// hold a replay at a tick for the page's picture tests.

#include "app/held_replay.h"
#include "app/program.h"

int main(int argc, char** argv) {
    return runProgram(argc, argv, ProgramFrontEnd{askHeldReplay, runHeldReplay, heldReplayTick});
}
