// The desktop program's entry: the program in the window it is linked with
// (freeglut's; in an ES2 build, the Xlib window, OpenGL ES 2 from GLX
// and the layer).

#include "app/program.h"

int main(int argc, char** argv) {
    return runProgram(argc, argv, ProgramFrontEnd{});
}
