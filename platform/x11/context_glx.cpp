// The X11 window's context through GLX, for the system's OpenGL.
#include "platform/x11/x11_context.h"

#include <GL/glx.h>

namespace {

// Settles a visual for the window, creates one GLX context from it and makes that current for the
// drawing that follows. The visual must come first, as the context is built on it. The handle
// stays here until destroyWindowContext clears it.
GLXContext context = nullptr;

}  // namespace

// The caller frees the result with XFree; null leaves the reason in error.
XVisualInfo* chooseOwnWindowVisual(Display* display, int screen, std::string& error) {
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 1, None};
    XVisualInfo* visual = glXChooseVisual(display, screen, attributes);
    if (visual == nullptr) error = "no double-buffered RGBA visual with a depth buffer";
    return visual;
}

bool foreignVisualUsable(Display* display, XVisualInfo* visual, bool& doubleBuffered,
                         std::string& error) {
    int usesGl = 0;
    // glXGetConfig returns 0 on success, so a failed query counts as no OpenGL.
    if (glXGetConfig(display, visual, GLX_USE_GL, &usesGl) != 0 || usesGl == 0) {
        error = "has no OpenGL";
        return false;
    }
    int doubled = 0;
    glXGetConfig(display, visual, GLX_DOUBLEBUFFER, &doubled);
    doubleBuffered = doubled != 0;
    return true;
}

bool createWindowContext(Display* display, Window window, XVisualInfo* visual, int, int,
                         std::string& error) {
    context = glXCreateContext(display, visual, nullptr, True);
    if (context == nullptr) {
        error = "cannot create an OpenGL context for the window";
        return false;
    }
    if (!glXMakeCurrent(display, window, context)) {
        error = "cannot draw into the window";
        return false;
    }
    return true;
}

void showWindowFrame(Display* display, Window window, bool doubleBuffered) {
    if (doubleBuffered) {
        glXSwapBuffers(display, window);
    } else {
        // With no back buffer there is no swap, which would flush implicitly.
        glFlush();
    }
}

void destroyWindowContext(Display* display) {
    // Released first, because GLX puts off destroying a context that is still current.
    glXMakeCurrent(display, None, nullptr);
    if (context != nullptr) glXDestroyContext(display, context);
    context = nullptr;
}
