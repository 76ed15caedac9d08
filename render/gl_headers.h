// The fixed-function interface and its utility library, with what Windows
// needs declared before them.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>
#include <GL/glu.h>
