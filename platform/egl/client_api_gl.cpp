// Desktop OpenGL with the fixed-function pipeline, the system's own.
#include "platform/egl/client_api.h"

const ClientApi& clientApi() {
    // No attributes: a legacy context, which keeps the fixed-function pipeline.
    static const ClientApi api = {EGL_OPENGL_BIT, EGL_OPENGL_API, "EGL_OPENGL_API", "desktop OpenGL",
                                  nullptr};
    return api;
}

bool startClientApi(int, int, std::string&) { return true; }

void stopClientApi() {}
