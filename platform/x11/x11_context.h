// The X11 window's drawing context, one file per graphics interface: GLX
// for the system's OpenGL (context_glx.cpp), EGL for OpenGL ES 2 under the
// project's OpenGL 1.1 layer (context_egl.cpp). The window code is the same.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

// The visual of a window of its own: RGBA, double-buffered, with depth.
// Null, with the reason in error, when the screen has none. XFree it.
XVisualInfo* chooseOwnWindowVisual(Display* display, int screen, std::string& error);

// Whether a window of another client's visual can be drawn in, and whether
// it is double-buffered; false with the reason in error.
bool foreignVisualUsable(Display* display, XVisualInfo* visual, bool& doubleBuffered,
                         std::string& error);

// Makes the context for the window (of that visual, width x height) and
// makes it current; false with the reason in error.
bool createWindowContext(Display* display, Window window, XVisualInfo* visual, int width,
                         int height, std::string& error);

// Shows the frame drawn.
void showWindowFrame(Display* display, Window window, bool doubleBuffered);

// While the display is still open.
void destroyWindowContext(Display* display);
