/*
 * Computes the matrices, vertex colours and fog factors of the fixed-function stage from the
 * arguments alone; nothing is kept between calls. Products, rotations and normal matrices are
 * worked out in double and rounded to float at the end, while lighting stays in float. A vertex's
 * eye position and its normal, carried over by the matrix from normalMatrixOf, go into
 * lightVertex, which adds up the lamps before it clamps.
 */
#include "gl11/fixed_function.h"

#include <cmath>

namespace gl11 {

namespace {

constexpr double kPi = 3.14159265358979323846;

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

float dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void normalize3(float v[3]) {
    const float length = std::sqrt(dot3(v, v));
    if (length > 0.0f) {
        const float inverse = 1.0f / length;
        for (int i = 0; i < 3; ++i) v[i] *= inverse;
    }
}

}  // namespace

Matrix identityMatrix() {
    Matrix r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

// Each element summed in double and rounded once.
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            // Row of a times column of b: r.m[12] is a.m[0] * b.m[12] + a.m[4] * b.m[13] + a.m[8]
            // * b.m[14] + a.m[12] * b.m[15].
            for (int k = 0; k < 4; ++k) sum += double(a.m[k * 4 + row]) * b.m[column * 4 + k];
            r.m[column * 4 + row] = static_cast<float>(sum);
        }
    }
    return r;
}

Matrix translationMatrix(float x, float y, float z) {
    Matrix r = identityMatrix();
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

// R = u u^T + cos(a) (I - u u^T) + sin(a) S, u the unit axis, S its cross
// product matrix.
Matrix rotationMatrix(float angle, float x, float y, float z) {
    const double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    // No axis means no rotation; the divisions below would give NaN.
    if (length == 0.0) return identityMatrix();
    const double u[3] = {x / length, y / length, z / length};
    const double radians = angle * kPi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double cross[3][3] = {{0.0, -u[2], u[1]}, {u[2], 0.0, -u[0]}, {-u[1], u[0], 0.0}};
    Matrix r = identityMatrix();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const double outer = u[row] * u[column];
            const double identity = row == column ? 1.0 : 0.0;
            // For 90 degrees about z, u is (0, 0, 1), c is 0 and s is 1 but for rounding, so row
            // 1, column 0 gets cross[1][0] = 1 in m[1], and +x turns to +y.
            r.m[column * 4 + row] =
                static_cast<float>(outer + c * (identity - outer) + s * cross[row][column]);
        }
    }
    return r;
}

Matrix scalingMatrix(float x, float y, float z) {
    Matrix r = identityMatrix();
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

NormalMatrix normalMatrixOf(const Matrix& modelview) {
    // a[row][column] of the upper 3 x 3.
    double a[3][3];
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) a[row][column] = modelview.m[column * 4 + row];
    }
    const double cofactor[3][3] = {
        {a[1][1] * a[2][2] - a[1][2] * a[2][1], a[1][2] * a[2][0] - a[1][0] * a[2][2],
         a[1][0] * a[2][1] - a[1][1] * a[2][0]},
        {a[0][2] * a[2][1] - a[0][1] * a[2][2], a[0][0] * a[2][2] - a[0][2] * a[2][0],
         a[0][1] * a[2][0] - a[0][0] * a[2][1]},
        {a[0][1] * a[1][2] - a[0][2] * a[1][1], a[0][2] * a[1][0] - a[0][0] * a[1][2],
         a[0][0] * a[1][1] - a[0][1] * a[1][0]}};
    const double determinant =
        a[0][0] * cofactor[0][0] + a[0][1] * cofactor[0][1] + a[0][2] * cofactor[0][2];
    NormalMatrix r{};
    // A scale of 0 along one axis ends here. The zeros turn each normal into a zero vector, for
    // which lightVertex finds no diffuse or specular light.
    if (determinant == 0.0) return r;
    // (A^-1)^T = cofactor matrix / determinant.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // With a model-view that scales x by 2, cofactor[0][0] is 1 and the determinant 2, so
            // the x of a normal is halved and the normal stays perpendicular to the stretched
            // surface.
            r.m[column * 3 + row] = static_cast<float>(cofactor[row][column] / determinant);
        }
    }
    return r;
}

void lightVertex(const Material& material, const LightModel& model, const Light* const* lights,
                 int count, const float eye[3], const float normal[3], float colour[4]) {
    float sum[3];
    for (int c = 0; c < 3; ++c) sum[c] = material.emission[c] + material.ambient[c] * model.ambient[c];
    for (int i = 0; i < count; ++i) {
        const Light& light = *lights[i];
        // VP: from the vertex towards the lamp, unit length.
        float toLight[3];
        float attenuation = 1.0f;
        if (light.position[3] != 0.0f) {
            const float w = light.position[3];
            // A w other than 0 puts the lamp at position / w: (2, 4, 6, 2) stands at (1, 2, 3).
            for (int c = 0; c < 3; ++c) toLight[c] = (w == 1.0f ? light.position[c] : light.position[c] / w) - eye[c];
            const float distance = std::sqrt(dot3(toLight, toLight));
            // The lamps' usual constant 1 with no other term gives 1 exactly
            // without a division.
            const bool unattenuated = light.constantAttenuation == 1.0f && light.linearAttenuation == 0.0f &&
                                      light.quadraticAttenuation == 0.0f && distance < INFINITY;
            attenuation = unattenuated ? 1.0f
                                       : 1.0f / (light.constantAttenuation + light.linearAttenuation * distance +
                                                 light.quadraticAttenuation * distance * distance);
            // A vertex exactly at the lamp keeps a zero direction, so its diffuse term is 0 and
            // only the lamp's ambient part can reach it.
            if (distance > 0.0f) {
                const float inverse = 1.0f / distance;
                for (int c = 0; c < 3; ++c) toLight[c] *= inverse;
            }
        } else {
            for (int c = 0; c < 3; ++c) toLight[c] = light.position[c];
            normalize3(toLight);
        }
        float spot = 1.0f;
        if (light.spotCutoff != 180.0f) {
            float direction[3] = {light.spotDirection[0], light.spotDirection[1], light.spotDirection[2]};
            normalize3(direction);
            const float cosine = -dot3(toLight, direction);
            // A cutoff of 60 degrees makes the limit 0.5: a cosine of 0.8 with exponent 2 gives
            // 0.64, a cosine of 0.4 gives 0. The inner test keeps negative bases out of pow.
            spot = cosine >= std::cos(light.spotCutoff * static_cast<float>(kPi) / 180.0f)
                       ? std::pow(cosine > 0.0f ? cosine : 0.0f, light.spotExponent)
                       : 0.0f;
        }
        const float scale = attenuation * spot;
        // Distance and spot scale the lamp's ambient part too, so at 0 the whole lamp adds
        // nothing.
        if (scale == 0.0f) continue;
        const float diffuse = dot3(normal, toLight);
        float specular = 0.0f;
        if (diffuse > 0.0f) {
            // h = VP + the direction to the eye: +z, or from the vertex to the
            // origin with a local viewer.
            float half[3];
            if (model.localViewer) {
                float toEye[3] = {-eye[0], -eye[1], -eye[2]};
                normalize3(toEye);
                for (int c = 0; c < 3; ++c) half[c] = toLight[c] + toEye[c];
            } else {
                half[0] = toLight[0];
                half[1] = toLight[1];
                half[2] = toLight[2] + 1.0f;
            }
            normalize3(half);
            const float nh = dot3(normal, half);
            // With shininess 0 pow gives 1 even for a base of 0, so the highlight then covers
            // every vertex that faces the lamp.
            specular = std::pow(nh > 0.0f ? nh : 0.0f, material.shininess);
        }
        const float lit = diffuse > 0.0f ? diffuse : 0.0f;
        for (int c = 0; c < 3; ++c) {
            sum[c] += scale * (material.ambient[c] * light.ambient[c] +
                               lit * material.diffuse[c] * light.diffuse[c] +
                               specular * material.specular[c] * light.specular[c]);
        }
    }
    // Clamping waits until all lamps are in: 0.7 and 0.6 make 1.3 and end at 1, and a lamp with
    // negative colours can still take light away.
    for (int c = 0; c < 3; ++c) colour[c] = clamp01(sum[c]);
    colour[3] = clamp01(material.diffuse[3]);
}

float linearFogFactor(float start, float end, float distance) {
    if (end == start) return 1.0f;
    // Fog from 10 to 20 gives 0.5 at distance 15; at 5 the quotient 1.5 becomes 1, and at 25 the
    // quotient -0.5 becomes 0.
    return clamp01((end - distance) / (end - start));
}

}  // namespace gl11
