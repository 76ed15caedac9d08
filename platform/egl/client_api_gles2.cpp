// OpenGL ES 2, drawn through the project's OpenGL 1.1 layer.
#include "platform/egl/client_api.h"

#include "gl11/context.h"

const ClientApi& clientApi() {
    // Static because the table below keeps only a pointer to it, which eglCreateContext reads
    // after this function has returned. Without the version pair EGL would default to ES 1.
    static const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    static const ClientApi api = {EGL_OPENGL_ES2_BIT, EGL_OPENGL_ES_API, "EGL_OPENGL_ES_API",
                                  "OpenGL ES 2", attributes};
    return api;
}

bool startClientApi(int width, int height, std::string& error) {
    return gl11::attachContext(width, height, error);
}

void stopClientApi() { gl11::detachContext(); }
