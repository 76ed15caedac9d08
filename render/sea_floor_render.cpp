/*
 * Draws the height grid as lit triangles plus four side walls, in a unit square that the caller
 * scales to size. Rows run along z and columns along x, and height, normal and shadow all share
 * the index row * size + column. The surface overrides the ambient material through colour
 * tracking, so the caller reloads the material before drawing the walls. A size of 1 draws
 * nothing, as no loop runs and nothing is divided by size - 1.
 */
#include "render/sea_floor_render.h"

#include <cmath>

#include "render/gl_headers.h"
#include "sim/world.h"

namespace {

constexpr double kTwoPi = 6.2831855f;  // 2 pi as stored in single precision

// Brightness of the light ripples at grid corner (i, j), darkened by the
// shadow there; never below 0.
double rippleBrightness(const SeaFloor& floor, double phaseA, double phaseB, int i, int j) {
    const int size = floor.size;
    const double last = size - 1;
    const double u = (i / last) * kTwoPi;
    const double v = (j / last) * kTwoPi;
    const double w1 = std::cos(double(1.6f) * u - double(0.4f) * v - double(1.4f) * std::cos(phaseB));
    const double w2 = std::cos(double(1.3f) * (u + v) + double(1.1f) * std::cos(phaseA));
    const double shadow = floor.shadow[i * size + j];
    // The waves give 0.4 plus or minus 0.28, so 0.12 to 0.68 without shadow. Shadow is added, so
    // darkening values are negative: -0.06 blacks out the dimmest spot, -0.34 the brightest.
    const double b = (0.5 * w1 + double(0.2f) * w2) * double(0.4f) + double(0.4f) + 2.0 * shadow;
    return b < 0.0 ? 0.0 : b;
}

void sendSurfaceVertex(const float* heights, int size, const Vec3* vertexNormals, int r, int c) {
    const double last = size - 1;
    glNormal3fv(&vertexNormals[r * size + c].x);
    // Texture coordinates divide by size but positions by size - 1: with size 50 the last column
    // lies at x = 1 and samples s = 0.98.
    glTexCoord2f(static_cast<float>(double(c) / size), static_cast<float>(double(r) / size));
    glVertex3f(static_cast<float>(c / last), heights[r * size + c], static_cast<float>(r / last));
}

}  // namespace

void drawSeaFloorSurface(const SeaFloor& floor, float causticPhaseA, float causticPhaseB) {
    const float* heights = floor.height;
    const int size = floor.size;
    const Vec3* vertexNormals = floor.vertexNormals;
    glShadeModel(GL_SMOOTH);
    // The per-cell colour carries the ripples and the shadow in the ambient
    // term, which the material leaves at zero.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT);
    // Enabled only after the mode is set, since GL's default mode would also overwrite the diffuse
    // colour.
    glEnable(GL_COLOR_MATERIAL);
    glBegin(GL_TRIANGLES);
    const int last = size - 1;
    for (int i = 0; i < last; ++i) {
        for (int j = 0; j < last; ++j) {
            const double b = rippleBrightness(floor, causticPhaseA, causticPhaseB, i, j);
            // One colour serves all six vertices, taken from corner (i, j), so ripples step from
            // cell to cell while the normals still shade smoothly. A brightness of 0.5 gives (0.4,
            // 0.2, 0).
            glColor4f(static_cast<float>(double(0.8f) * b), static_cast<float>(double(0.4f) * b), 0.0f,
                      1.0f);
            // Both triangles run counter-clockwise seen from above, so culling keeps the upper
            // side.
            sendSurfaceVertex(heights, size, vertexNormals, i, j);
            sendSurfaceVertex(heights, size, vertexNormals, i + 1, j);
            sendSurfaceVertex(heights, size, vertexNormals, i + 1, j + 1);
            sendSurfaceVertex(heights, size, vertexNormals, i, j);
            sendSurfaceVertex(heights, size, vertexNormals, i + 1, j + 1);
            sendSurfaceVertex(heights, size, vertexNormals, i, j + 1);
        }
    }
    glEnd();
    glDisable(GL_COLOR_MATERIAL);
}

// Each wall runs from the edge heights down to local height 0. The row walls'
// normals point into the grid; they are lit with exactly these.
void drawSeaFloorWalls(const float* heights, int size) {
    const int last = size - 1;
    const double m = last;
    auto h = [&](int row, int column) { return heights[row * size + column]; };
    auto at = [&](int k) { return static_cast<float>(k / m); };
    glBegin(GL_QUADS);
    for (int k = 0; k < last; ++k) {
        // Culling goes by vertex order, not by this normal: the quad still faces outwards, towards
        // -z.
        glNormal3f(0.0f, 0.0f, 1.0f);
        glVertex3f(at(k), h(0, k), 0.0f);
        glVertex3f(at(k + 1), h(0, k + 1), 0.0f);
        glVertex3f(at(k + 1), 0.0f, 0.0f);
        glVertex3f(at(k), 0.0f, 0.0f);
    }
    for (int k = 0; k < last; ++k) {
        glNormal3f(0.0f, 0.0f, -1.0f);
        glVertex3f(at(k), 0.0f, 1.0f);
        glVertex3f(at(k + 1), 0.0f, 1.0f);
        glVertex3f(at(k + 1), h(last, k + 1), 1.0f);
        glVertex3f(at(k), h(last, k), 1.0f);
    }
    // For the two column walls, normal and vertex order both point out of the grid.
    for (int k = 0; k < last; ++k) {
        glNormal3f(-1.0f, 0.0f, 0.0f);
        glVertex3f(0.0f, 0.0f, at(k));
        glVertex3f(0.0f, 0.0f, at(k + 1));
        glVertex3f(0.0f, h(k + 1, 0), at(k + 1));
        glVertex3f(0.0f, h(k, 0), at(k));
    }
    for (int k = 0; k < last; ++k) {
        glNormal3f(1.0f, 0.0f, 0.0f);
        glVertex3f(1.0f, h(k, last), at(k));
        glVertex3f(1.0f, h(k + 1, last), at(k + 1));
        glVertex3f(1.0f, 0.0f, at(k + 1));
        glVertex3f(1.0f, 0.0f, at(k));
    }
    glEnd();
}
