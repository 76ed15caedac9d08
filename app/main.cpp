// The desktop program's entry: the program in the toolkit's window.

#include "app/program.h"

int main(int argc, char** argv) {
    return runProgram(argc, argv, ProgramFrontEnd{});
}
