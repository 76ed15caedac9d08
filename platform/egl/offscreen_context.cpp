/*
 * Sets up OpenGL drawing without a window, on an EGL pbuffer, and reads the picture back. Creation
 * runs display, configuration, API binding, context, pbuffer, make-current and client API start in
 * that order, and a failing step undoes the context and surface made before it. Resizing swaps the
 * pbuffer under the same context, so textures and other GL objects live on. Reading takes no
 * context argument: it uses whichever one is current.
 */
#include "platform/egl/offscreen_context.h"

// Keep the EGL headers from pulling in X11 and its macros.
#define EGL_NO_X11
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/egl/client_api.h"

namespace {

std::string eglErrorText(const char* what) {
    char code[32];
    // eglGetError reports the latest EGL call on this thread and then resets, so this has to run
    // before any clean-up call. A failed allocation, EGL_BAD_ALLOC, reads as 0x3003.
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

// The display is shared by every context and stays initialised for the life
// of the process: Mesa's driver keeps per-display allocations that a
// terminate followed by a new initialisation would lose.
EGLDisplay openSurfacelessDisplay(std::string& error) {
    // Asked without a display, EGL lists its client extensions; null means it cannot answer such a
    // query, which counts as missing support.
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (extensions == nullptr || std::strstr(extensions, "EGL_MESA_platform_surfaceless") == nullptr) {
        error = "EGL offers no surfaceless platform (EGL_MESA_platform_surfaceless missing)";
        return EGL_NO_DISPLAY;
    }
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
        error = "eglGetPlatformDisplayEXT is not available";
        return EGL_NO_DISPLAY;
    }
    // The same arguments give the same display each time, and initialising it again does no harm,
    // so each new context can come through here.
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        error = eglErrorText("eglGetPlatformDisplayEXT");
        return EGL_NO_DISPLAY;
    }
    if (eglInitialize(display, nullptr, nullptr) != EGL_TRUE) {
        error = eglErrorText("eglInitialize");
        return EGL_NO_DISPLAY;
    }
    return display;
}

bool chooseConfig(EGLDisplay display, EGLConfig& config, std::string& error) {
    // The colour and depth sizes are minimums, so the chosen configuration may have more bits than
    // asked.
    const EGLint attributes[] = {EGL_SURFACE_TYPE,    EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, clientApi().renderableBit,
                                 EGL_RED_SIZE,        8,               EGL_GREEN_SIZE,      8,
                                 EGL_BLUE_SIZE,       8,               EGL_ALPHA_SIZE,      8,
                                 EGL_DEPTH_SIZE,      24,              EGL_NONE};
    EGLint count = 0;
    if (eglChooseConfig(display, attributes, &config, 1, &count) != EGL_TRUE) {
        error = eglErrorText("eglChooseConfig");
        return false;
    }
    // Finding no match is not an EGL error: the call succeeds with a count of 0, so it needs its
    // own message.
    if (count < 1) {
        error = std::string("no EGL configuration with RGBA8, 24-bit depth, pbuffer and ") +
                clientApi().renderableName;
        return false;
    }
    return true;
}

EGLSurface createPbuffer(EGLDisplay display, EGLConfig config, int width, int height,
                         std::string& error) {
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, attributes);
    if (surface == EGL_NO_SURFACE) {
        error = eglErrorText("eglCreatePbufferSurface");
    }
    return surface;
}

}  // namespace

bool createOffscreenContext(int width, int height, OffscreenContext& out, std::string& error) {
    // Emptied first, so every failure leaves out without a context. A live context held in it must
    // be destroyed beforehand, or its handles are lost.
    out = OffscreenContext{};
    if (width < 1 || height < 1) {
        error = "offscreen size must be at least 1 x 1, not " + std::to_string(width) + " x " +
                std::to_string(height);
        return false;
    }
    EGLDisplay display = openSurfacelessDisplay(error);
    if (display == EGL_NO_DISPLAY) {
        return false;
    }
    EGLConfig config = nullptr;
    if (!chooseConfig(display, config, error)) {
        return false;
    }
    // eglCreateContext makes a context for the API bound to this thread, so the binding has to
    // come first.
    if (eglBindAPI(clientApi().api) != EGL_TRUE) {
        error = eglErrorText((std::string("eglBindAPI(") + clientApi().apiName + ")").c_str());
        return false;
    }
    EGLContext context =
        eglCreateContext(display, config, EGL_NO_CONTEXT, clientApi().contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        error = eglErrorText("eglCreateContext");
        return false;
    }
    EGLSurface surface = createPbuffer(display, config, width, height, error);
    if (surface == EGL_NO_SURFACE) {
        eglDestroyContext(display, context);
        return false;
    }
    if (eglMakeCurrent(display, surface, surface, context) != EGL_TRUE) {
        error = eglErrorText("eglMakeCurrent");
        eglDestroySurface(display, surface);
        eglDestroyContext(display, context);
        return false;
    }
    if (!startClientApi(width, height, error)) {
        // Released before destruction, since EGL puts off destroying a context or surface that is
        // still current.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroySurface(display, surface);
        eglDestroyContext(display, context);
        return false;
    }
    out.display = display;
    out.config = config;
    out.context = context;
    out.surface = surface;
    out.width = width;
    out.height = height;
    return true;
}

bool resizeOffscreenContext(OffscreenContext& context, int width, int height, std::string& error) {
    if (context.context == nullptr) {
        error = "the offscreen context was never created";
        return false;
    }
    if (width < 1 || height < 1) {
        error = "offscreen size must be at least 1 x 1, not " + std::to_string(width) + " x " +
                std::to_string(height);
        return false;
    }
    // The new pbuffer is made before the old one goes, so a failure here leaves the stored surface
    // and size as they were. The old picture is not carried over.
    EGLSurface surface = createPbuffer(context.display, context.config, width, height, error);
    if (surface == EGL_NO_SURFACE) {
        return false;
    }
    if (eglMakeCurrent(context.display, surface, surface, context.context) != EGL_TRUE) {
        error = eglErrorText("eglMakeCurrent");
        eglDestroySurface(context.display, surface);
        return false;
    }
    // The old surface is no longer current here, so it can be freed at once.
    eglDestroySurface(context.display, context.surface);
    context.surface = surface;
    context.width = width;
    context.height = height;
    return true;
}

void destroyOffscreenContext(OffscreenContext& context) {
    if (context.context == nullptr) {
        return;
    }
    // The client API is stopped only while this context is current; another context that is
    // current stays so.
    if (eglGetCurrentContext() == context.context) {
        stopClientApi();
        eglMakeCurrent(context.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroySurface(context.display, context.surface);
    eglDestroyContext(context.display, context.context);
    // Emptying the handles makes a second call return at the check above.
    context = OffscreenContext{};
}

void readFramePixels(int width, int height, std::vector<unsigned char>& rgba) {
    if (width < 1 || height < 1) {
        rgba.clear();
        return;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<unsigned char> bottomUp(rowBytes * height);
    glFinish();
    // Saves the caller's pixel store settings, which the matching pop restores after the read.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glPopClientAttrib();
    // OpenGL's rows run from the bottom up; pictures are stored top-down.
    rgba.resize(bottomUp.size());
    // With 3 x 2 pixels a row is 12 bytes: output row 0 comes from offset 12, row 1 from offset 0.
    for (int row = 0; row < height; ++row) {
        std::memcpy(rgba.data() + row * rowBytes, bottomUp.data() + (height - 1 - row) * rowBytes,
                    rowBytes);
    }
}
