#include "gl11/es2.h"

// The runtime's WebGL functions under the layer's own names (the aliases
// that gl11/CMakeLists.txt writes), so that they never meet the layer's gl*.
namespace gl11 {

extern "C" {
#define THALASSOR_WEBGL_DECLARE(ret, name, params) ret thalassor_webgl##name params;
THALASSOR_ES2_FUNCTIONS(THALASSOR_WEBGL_DECLARE)
#undef THALASSOR_WEBGL_DECLARE
}

const bool kEsErrorsAfterEachDraw = false;

namespace {

GLuint pixelCopy = 0;  // the one-pixel texture flushToRasteriser copies into

// WebGL's flush hands the calls so far to the browser's GPU process, but
// ANGLE holds a flush back while its render pass is open, so the rasteriser
// would start on the frame only when the compositor reads it back. Copying
// one pixel of the drawing buffer out ends the render pass: after it the
// flush sets the rasteriser to work on the draws so far while the program
// computes the rest of the frame. The copy goes to texture unit 1, which the
// layer never draws with; unit 0 is the layer's.
void flushToRasteriser() {
    thalassor_webglActiveTexture(kEsTexture0 + 1);
    if (pixelCopy == 0) {
        thalassor_webglGenTextures(1, &pixelCopy);
        thalassor_webglBindTexture(GL_TEXTURE_2D, pixelCopy);
        thalassor_webglTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    }
    thalassor_webglCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 1, 1);
    thalassor_webglActiveTexture(kEsTexture0);
    thalassor_webglFlush();
}

}  // namespace

bool loadEs2Functions(Es2Functions& table, std::string&) {
#define THALASSOR_WEBGL_LOAD(ret, name, params) table.name = thalassor_webgl##name;
    THALASSOR_ES2_FUNCTIONS(THALASSOR_WEBGL_LOAD)
#undef THALASSOR_WEBGL_LOAD
    table.Flush = flushToRasteriser;
    // A new context: the last one's texture went with it.
    pixelCopy = 0;
    return true;
}

}  // namespace gl11
