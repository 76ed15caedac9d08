// Which OpenGL the offscreen context is made for: one file per flavour
// (client_api_gl.cpp, client_api_gles2.cpp), chosen by the build.
#pragma once

#define EGL_NO_X11
#include <EGL/egl.h>

#include <string>

struct ClientApi {
    EGLint renderableBit;             // for the configuration
    EGLenum api;                      // for eglBindAPI
    const char* apiName;              // in messages
    const char* renderableName;       // in messages
    const EGLint* contextAttributes;  // for eglCreateContext
};

const ClientApi& clientApi();

// After the context is first made current; false says why it cannot be used.
bool startClientApi(int width, int height, std::string& error);

// While the context is still current, before it is destroyed.
void stopClientApi();
