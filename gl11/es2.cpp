/*
 * Looks up the function table's entries by name in list order and stops at the first null, so a
 * failed load leaves the later pointers as they were.
 */
#include "gl11/es2.h"

#include <EGL/egl.h>

namespace gl11 {

const bool kEsErrorsAfterEachDraw = true;

bool loadEs2Functions(Es2Functions& table, std::string& error) {
// The # operator makes the string: Clear is looked up as "glClear".
#define THALASSOR_ES2_LOAD(ret, name, params)                                                  \
    table.name = reinterpret_cast<ret(*) params>(eglGetProcAddress("gl" #name));               \
    if (table.name == nullptr) {                                                               \
        error = "the OpenGL ES 2 context offers no gl" #name;                                  \
        return false;                                                                          \
    }
    THALASSOR_ES2_FUNCTIONS(THALASSOR_ES2_LOAD)
#undef THALASSOR_ES2_LOAD
    return true;
}

}  // namespace gl11
