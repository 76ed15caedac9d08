// The X11 window's context through GLX, OpenGL ES 2 (the profile of
// GLX_EXT_create_context_es2_profile), which the program draws in through
// the project's OpenGL 1.1 layer. On Mesa's software renderer GLX shows a
// frame through shared memory, where EGL on X11 sends it over the
// connection, a copy the X server pays for again.
#include "platform/x11/x11_context.h"

#include <GL/gl.h>  // the layer's: its glFlush sends the draws it holds back
// Not the extensions' header, whose types are desktop OpenGL's, not the
// layer's: the few names it would give are below.
#define GLX_GLXEXT_LEGACY
#include <GL/glx.h>

#include <cstring>

#include "gl11/context.h"

namespace {

struct GlxState {
    GLXFBConfig config = nullptr;
    GLXContext context = nullptr;
    bool current = false;
};

GlxState glx;

// GLX_ARB_create_context and GLX_EXT_create_context_es2_profile.
constexpr int kContextMajorVersion = 0x2091;
constexpr int kContextMinorVersion = 0x2092;
constexpr int kContextProfileMask = 0x9126;
constexpr int kContextEs2ProfileBit = 0x0004;

// The depth the pictures are drawn with (16 bits shows where surfaces
// meet).
constexpr int kDepthBits = 24;

bool hasExtension(Display* display, int screen, const char* name) {
    const char* all = glXQueryExtensionsString(display, screen);
    const std::size_t length = std::strlen(name);
    for (const char* at = all; at != nullptr && (at = std::strstr(at, name)) != nullptr; at += length) {
        if ((at == all || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
    }
    return false;
}

int configAttribute(Display* display, GLXFBConfig config, int attribute) {
    int value = 0;
    glXGetFBConfigAttrib(display, config, attribute, &value);
    return value;
}

// The first RGB8 window configuration with 24-bit depth whose visual is the
// given one (any visual for 0).
bool findConfig(Display* display, int screen, VisualID visual, std::string& error) {
    const int attributes[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                              GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                              GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, kDepthBits, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &count);
    for (int i = 0; i < count; ++i) {
        const auto id = static_cast<VisualID>(configAttribute(display, configs[i], GLX_VISUAL_ID));
        if (id != 0 && (visual == 0 || id == visual) &&
            configAttribute(display, configs[i], GLX_DEPTH_SIZE) == kDepthBits) {
            glx.config = configs[i];
            XFree(configs);
            return true;
        }
    }
    if (configs != nullptr) XFree(configs);
    error = visual == 0 ? "no GLX configuration for a window with RGB8 and 24-bit depth"
                        : "has no GLX configuration with 24-bit depth";
    return false;
}

}  // namespace

XVisualInfo* chooseOwnWindowVisual(Display* display, int screen, std::string& error) {
    if (!findConfig(display, screen, 0, error)) return nullptr;
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, glx.config);
    if (visual == nullptr) error = "the GLX configuration has no visual";
    return visual;
}

bool foreignVisualUsable(Display* display, XVisualInfo* visual, bool& doubleBuffered,
                         std::string& error) {
    if (!findConfig(display, visual->screen, visual->visualid, error)) return false;
    doubleBuffered = configAttribute(display, glx.config, GLX_DOUBLEBUFFER) != 0;
    return true;
}

bool createWindowContext(Display* display, Window window, XVisualInfo* visual, int width,
                         int height, std::string& error) {
    if (!hasExtension(display, visual->screen, "GLX_EXT_create_context_es2_profile")) {
        error = "GLX cannot make OpenGL ES 2 contexts (no GLX_EXT_create_context_es2_profile)";
        return false;
    }
    using CreateContext = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
    auto create = reinterpret_cast<CreateContext>(
        glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    if (create == nullptr) {
        error = "glXCreateContextAttribsARB is not available";
        return false;
    }
    const int attributes[] = {kContextMajorVersion, 2, kContextMinorVersion, 0,
                              kContextProfileMask, kContextEs2ProfileBit, None};
    glx.context = create(display, glx.config, nullptr, True, attributes);
    XSync(display, False);
    if (glx.context == nullptr) {
        error = "cannot create an OpenGL ES 2 context for the window";
        return false;
    }
    if (!glXMakeCurrent(display, window, glx.context)) {
        error = "cannot draw into the window";
        return false;
    }
    glx.current = true;
    return gl11::attachContext(width, height, error);
}

void showWindowFrame(Display* display, Window window, bool doubleBuffered) {
    glFlush();
    if (doubleBuffered) glXSwapBuffers(display, window);
}

void destroyWindowContext(Display* display) {
    if (glx.current) gl11::detachContext();
    glXMakeCurrent(display, None, nullptr);
    if (glx.context != nullptr) glXDestroyContext(display, glx.context);
    glx = GlxState{};
}
