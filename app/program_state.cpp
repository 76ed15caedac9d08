/*
 * Defines the shared state record and resets it by assigning a fresh one.
 */
#include "app/program_state.h"

ProgramState program;

void resetProgramState() { program = ProgramState{}; }
