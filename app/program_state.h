// The program's one instance of its own state (replay/program_record.h).
// Start-up writes the texture flags and the first window size, the frame
// clock its scheduler, the mouse events the pointer and the reshape event
// the window size; the drawing gets what it needs as arguments.
#pragma once

#include "replay/program_record.h"

extern ProgramState program;

// Puts the record back to its process-start values; for tests and tools that
// run several scenes in one process (with resetWorld).
void resetProgramState();
