#include <cmath>

#include "GL/glu.h"

extern "C" {

// The symmetric frustum, worked out in double precision from the half
// angle's cosine over its sine.
void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    const double halfAngle = fovy / 2.0 * 3.14159265358979323846 / 180.0;
    const double depth = zFar - zNear;
    const double sine = std::sin(halfAngle);
    if (depth == 0.0 || sine == 0.0 || aspect == 0.0) {
        return;
    }
    const double cotangent = std::cos(halfAngle) / sine;
    // Column by column, as GL keeps it.
    const GLdouble m[16] = {
        cotangent / aspect, 0.0, 0.0, 0.0,
        0.0, cotangent, 0.0, 0.0,
        0.0, 0.0, -(zFar + zNear) / depth, -1.0,
        0.0, 0.0, -2.0 * zNear * zFar / depth, 0.0,
    };
    glMultMatrixd(m);
}

}  // extern "C"
