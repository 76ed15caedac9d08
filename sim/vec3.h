// Three-float vector and the two vector operations shared by the terrain
// normals and the polygon-mesh normals.
#pragma once

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Scales v to unit length in place. The length is taken in double precision
// and rounded to float before dividing; a zero vector stays unchanged.
void normalizeVector(Vec3& v);

// out = a x b, each component evaluated in double and stored as float.
void crossProduct(const Vec3& a, const Vec3& b, Vec3& out);
