// The X11 window's context through EGL: OpenGL ES 2, which the program
// draws in through the project's OpenGL 1.1 layer (an ES2 build). For
// machines whose software renderer is faster at ES 2 than at the fixed
// function pipeline.
#include "platform/x11/x11_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>  // the layer's: its glFlush sends the draws it holds back

#include <cstdio>
#include <vector>

#include "gl11/context.h"

namespace {

// The handles shared by the functions below. A chooser (chooseOwnWindowVisual or
// foreignVisualUsable) must fill display and config before createWindowContext adds context and
// surface. The EGL_NO_ values mark what does not exist yet, and destroyWindowContext goes by them.
struct EglState {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLConfig config = nullptr;
};

EglState egl;

// eglGetError also clears the code it returns, so this has to run straight after the failing call,
// before another EGL call replaces the code. A surface refused with 0x3009 gives
// "eglCreateWindowSurface failed (EGL error 0x3009)".
std::string eglErrorText(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

bool openDisplay(Display* display, std::string& error) {
    // Opened once: later calls keep the first connection, whatever display they pass, until
    // destroyWindowContext resets it.
    if (egl.display != EGL_NO_DISPLAY) return true;
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
        error = "eglGetPlatformDisplayEXT is not available";
        return false;
    }
    egl.display = getPlatformDisplay(EGL_PLATFORM_X11_KHR, display, nullptr);
    if (egl.display == EGL_NO_DISPLAY || eglInitialize(egl.display, nullptr, nullptr) != EGL_TRUE) {
        error = eglErrorText("opening the X11 display with EGL");
        // Back to the unopened state, so that the next call tries again instead of taking the
        // early return above.
        egl.display = EGL_NO_DISPLAY;
        return false;
    }
    return true;
}

// The ES 2 window configurations with the depth the pictures are drawn with
// (16 bits shows where surfaces meet) whose native visual is the
// given one (any visual for 0), the first kept.
bool findConfig(VisualID visual, EGLConfig& found, std::string& error) {
    // The sizes are minimums, not exact values: a configuration with more depth or colour bits
    // also matches.
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_ES2_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                 EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_NONE};
    EGLint count = 0;
    // With a null array this call only counts the matches; the second one fetches them into a
    // vector of that size.
    if (eglChooseConfig(egl.display, attributes, nullptr, 0, &count) != EGL_TRUE || count < 1) {
        error = "no EGL configuration for an OpenGL ES 2 window with RGB8 and 24-bit depth";
        return false;
    }
    std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
    eglChooseConfig(egl.display, attributes, configs.data(), count, &count);
    for (EGLConfig config : configs) {
        EGLint native = 0;
        eglGetConfigAttrib(egl.display, config, EGL_NATIVE_VISUAL_ID, &native);
        // A native visual of 0 means that no X visual belongs to the configuration, so no X11
        // window could use it. Asked for visual 0x21, the loop passes over 0 and 0x22 and takes
        // the first 0x21.
        if (native != 0 && (visual == 0 || static_cast<VisualID>(native) == visual)) {
            found = config;
            return true;
        }
    }
    error = "has no OpenGL ES 2 configuration";
    return false;
}

}  // namespace

// The configuration picks the visual here, not the reverse, so a window made with the result fits
// egl.config. Xlib allocates the result, to be released with XFree; null comes with error set.
XVisualInfo* chooseOwnWindowVisual(Display* display, int screen, std::string& error) {
    if (!openDisplay(display, error) || !findConfig(0, egl.config, error)) return nullptr;
    EGLint native = 0;
    eglGetConfigAttrib(egl.display, egl.config, EGL_NATIVE_VISUAL_ID, &native);
    XVisualInfo wanted{};
    wanted.visualid = static_cast<VisualID>(native);
    wanted.screen = screen;
    int count = 0;
    XVisualInfo* visual =
        XGetVisualInfo(display, VisualIDMask | VisualScreenMask, &wanted, &count);
    if (visual == nullptr) error = "the EGL configuration's visual is not on the screen";
    return visual;
}

// EGL windows are double-buffered.
bool foreignVisualUsable(Display* display, XVisualInfo* visual, bool& doubleBuffered,
                         std::string& error) {
    doubleBuffered = true;
    return openDisplay(display, error) && findConfig(visual->visualid, egl.config, error);
}

// The visual parameter is ignored: the window must have the visual that egl.config was chosen for,
// or EGL refuses the surface. After a failure the handles already made stay in egl for
// destroyWindowContext to release.
bool createWindowContext(Display*, Window window, XVisualInfo*, int width, int height,
                         std::string& error) {
    if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) {
        error = eglErrorText("eglBindAPI");
        return false;
    }
    // Without this attribute EGL would make an ES 1 context.
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    egl.context = eglCreateContext(egl.display, egl.config, EGL_NO_CONTEXT, version);
    if (egl.context == EGL_NO_CONTEXT) {
        error = eglErrorText("eglCreateContext");
        return false;
    }
    egl.surface = eglCreateWindowSurface(egl.display, egl.config,
                                         static_cast<EGLNativeWindowType>(window), nullptr);
    if (egl.surface == EGL_NO_SURFACE) {
        error = eglErrorText("eglCreateWindowSurface");
        return false;
    }
    if (eglMakeCurrent(egl.display, egl.surface, egl.surface, egl.context) != EGL_TRUE) {
        error = eglErrorText("eglMakeCurrent");
        return false;
    }
    // Last, since the layer needs a current context to draw in.
    return gl11::attachContext(width, height, error);
}

void showWindowFrame(Display*, Window, bool) {
    glFlush();
    eglSwapBuffers(egl.display, egl.surface);
}

void destroyWindowContext(Display*) {
    if (egl.display == EGL_NO_DISPLAY) return;
    if (egl.context != EGL_NO_CONTEXT) gl11::detachContext();
    // EGL puts off destroying a surface or context that is still current, so both are released
    // first.
    eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (egl.surface != EGL_NO_SURFACE) eglDestroySurface(egl.display, egl.surface);
    if (egl.context != EGL_NO_CONTEXT) eglDestroyContext(egl.display, egl.context);
    eglTerminate(egl.display);
    // A second call now returns at once, and openDisplay can start afresh.
    egl = EglState{};
}
