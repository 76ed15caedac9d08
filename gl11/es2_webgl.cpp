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

bool loadEs2Functions(Es2Functions& table, std::string&) {
#define THALASSOR_WEBGL_LOAD(ret, name, params) table.name = thalassor_webgl##name;
    THALASSOR_ES2_FUNCTIONS(THALASSOR_WEBGL_LOAD)
#undef THALASSOR_WEBGL_LOAD
    return true;
}

}  // namespace gl11
