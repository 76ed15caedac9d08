/*
 * Normalises vectors and forms cross products, computing in double and rounding results to float.
 */
#include "sim/vec3.h"

#include <cmath>

void normalizeVector(Vec3& v) {
    const double x = v.x;
    const double y = v.y;
    const double z = v.z;
    const double length = std::sqrt(x * x + y * y + z * z);
    // Written as a negated test so that a NaN length also returns early, leaving v as it was.
    if (!(length > 0.0)) {
        return;
    }
    const double divisor = static_cast<float>(length);
    v.x = static_cast<float>(x / divisor);
    v.y = static_cast<float>(y / divisor);
    v.z = static_cast<float>(z / divisor);
}

// Right-handed order: (1,0,0) x (0,1,0) gives (0,0,1), and swapping a and b flips the sign.
void crossProduct(const Vec3& a, const Vec3& b, Vec3& out) {
    const double ax = a.x, ay = a.y, az = a.z;
    const double bx = b.x, by = b.y, bz = b.z;
    // Computed into locals first so that out may alias a or b.
    const float x = static_cast<float>(ay * bz - az * by);
    const float y = static_cast<float>(az * bx - ax * bz);
    const float z = static_cast<float>(ax * by - ay * bx);
    out.x = x;
    out.y = y;
    out.z = z;
}
