// The arithmetic of OpenGL 1.1's fixed-function vertex stage, on the CPU:
// the matrices glTranslate, glRotate and glScale multiply by, per-vertex
// lighting and the fog factor, each as OpenGL 1.1 defines it.
#pragma once

namespace gl11 {

// Column-major, as OpenGL stores it: m[column * 4 + row].
struct Matrix {
    float m[16];
};

Matrix identityMatrix();
// a * b: b is applied to a vertex first.
Matrix multiply(const Matrix& a, const Matrix& b);
Matrix translationMatrix(float x, float y, float z);
// angle in degrees about the axis (x, y, z), which need not be unit length.
Matrix rotationMatrix(float angle, float x, float y, float z);
Matrix scalingMatrix(float x, float y, float z);
// Inline: every vertex passes through it.
inline void transformPoint(const Matrix& matrix, const float in[4], float out[4]) {
    const float* m = matrix.m;
    for (int row = 0; row < 4; ++row) {
        out[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row] * in[3];
    }
}

// The inverse transpose of the upper 3 x 3, which carries normals into eye
// space; column-major 3 x 3. A singular matrix gives zeros.
struct NormalMatrix {
    float m[9];
};
NormalMatrix normalMatrixOf(const Matrix& modelview);
inline void transformNormal(const NormalMatrix& matrix, const float in[3], float out[3]) {
    const float* m = matrix.m;
    for (int row = 0; row < 3; ++row) {
        out[row] = m[row] * in[0] + m[3 + row] * in[1] + m[6 + row] * in[2];
    }
}

struct Material {
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float emission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float shininess = 0.0f;
};

// Position and spot direction are stored in eye coordinates, as glLightfv
// transforms them by the model-view matrix current when it is called.
struct Light {
    float ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float diffuse[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // lamp 0 starts at 1
    float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // lamp 0 starts at 1
    float position[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    float spotDirection[3] = {0.0f, 0.0f, -1.0f};
    float spotExponent = 0.0f;
    float spotCutoff = 180.0f;  // degrees; 180 is no spot
    float constantAttenuation = 1.0f;
    float linearAttenuation = 0.0f;
    float quadraticAttenuation = 0.0f;
};

struct LightModel {
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    bool localViewer = false;
    bool twoSide = false;
};

// The colour of a vertex at eye position `eye` with eye-space normal
// `normal` (used as given: normalising is the caller's GL_NORMALIZE), lit by
// `count` lamps: e + a * a_global + sum over lamps of attenuation * spot *
// (a * a_lamp + max(n.L, 0) d * d_lamp + f max(n.h, 0)^s s * s_lamp), with f
// = 1 where n.L > 0, each channel clamped to [0, 1]; alpha is the diffuse
// alpha.
void lightVertex(const Material& material, const LightModel& model, const Light* const* lights,
                 int count, const float eye[3], const float normal[3], float colour[4]);

// Linear fog: (end - distance) / (end - start), clamped to [0, 1]; 1 leaves
// the fragment's colour as it is.
float linearFogFactor(float start, float end, float distance);

}  // namespace gl11
