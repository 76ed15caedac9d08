#include "terrain/terrain.h"

#include "sim/random.h"
#include "sim/world.h"

namespace {

constexpr float kDrawScale = 3.05185094e-05f;  // the float nearest to 1/32767
constexpr float kRangeDecay = 0.9f;            // per level of recursion

// lo + r * (hi - lo) / 32767 for the next random draw r, evaluated in double.
double randomRange(double lo, double hi) {
    const double r = randomInt();
    return ((r * (hi - lo)) * kDrawScale) + lo;
}

// Sets an unset element to displacement + mean; a set one keeps its value
// and takes no draw.
void setIfUnset(float* grid, int index, double lo, double hi, double mean) {
    if (grid[index] != kUnsetHeight) return;
    grid[index] = static_cast<float>(randomRange(lo, hi) + mean);
}

Vec3 difference(const Vec3& a, const Vec3& b) {
    return {static_cast<float>(static_cast<double>(a.x) - b.x),
            static_cast<float>(static_cast<double>(a.y) - b.y),
            static_cast<float>(static_cast<double>(a.z) - b.z)};
}

Vec3 sum(const Vec3& a, const Vec3& b) {
    return {static_cast<float>(static_cast<double>(a.x) + b.x),
            static_cast<float>(static_cast<double>(a.y) + b.y),
            static_cast<float>(static_cast<double>(a.z) + b.z)};
}

Vec3 scaledBy(const Vec3& a, double k) {
    return {static_cast<float>(a.x * k), static_cast<float>(a.y * k), static_cast<float>(a.z * k)};
}

// Mean of a cell's two triangle normals.
Vec3 cellMean(const Vec3* faceNormals, int cellIndex) {
    return scaledBy(sum(faceNormals[2 * cellIndex], faceNormals[2 * cellIndex + 1]), 0.5);
}

// One recursive step on columns c0..c1 and rows r0..r1, corners included.
void subdivideSquare(float* grid, int size, float range, int c0, int r0, int c1, int r1) {
    const int cm = (c0 + c1) / 2;
    const int rm = (r0 + r1) / 2;
    auto h = [&](int r, int c) { return static_cast<double>(grid[r * size + c]); };
    const double lo = -static_cast<double>(range);
    const double hi = range;

    // Edge midpoints from their edge's corners, then the centre from the four
    // midpoints as they now stand, with half the displacement span.
    setIfUnset(grid, r0 * size + cm, lo, hi, (h(r0, c0) + h(r0, c1)) * 0.5);
    setIfUnset(grid, r1 * size + cm, lo, hi, (h(r1, c0) + h(r1, c1)) * 0.5);
    setIfUnset(grid, rm * size + c0, lo, hi, (h(r0, c0) + h(r1, c0)) * 0.5);
    setIfUnset(grid, rm * size + c1, lo, hi, (h(r0, c1) + h(r1, c1)) * 0.5);
    setIfUnset(grid, rm * size + cm, lo * 0.5, hi * 0.5,
               (((h(r0, cm) + h(r1, cm)) + h(rm, c0)) + h(rm, c1)) * 0.25);

    // At most one interval wide both ways: nothing left to split.
    if ((cm == c0 || cm == c1) && (rm == r0 || rm == r1)) return;

    const float next = static_cast<float>(static_cast<double>(range) * kRangeDecay);
    subdivideSquare(grid, size, next, c0, r0, cm, rm);
    subdivideSquare(grid, size, next, cm, r0, c1, rm);
    subdivideSquare(grid, size, next, c0, rm, cm, r1);
    subdivideSquare(grid, size, next, cm, rm, c1, r1);
}

}  // namespace

void generateSeaFloor(float* grid, int size, Vec3* faceNormals, Vec3* vertexNormals, float base,
                      float range) {
    if (size < 1 || size > kGridCapacity) return;
    for (int i = 0; i < size * size; ++i) {
        grid[i] = kUnsetHeight;
    }
    const int last = size - 1;
    const int corners[4] = {0, last, last * size, last * size + last};
    for (int corner : corners) {
        if (grid[corner] == kUnsetHeight) {
            grid[corner] = static_cast<float>(randomRange(-static_cast<double>(range), range) + base);
        }
    }
    const float halfRange = static_cast<float>(static_cast<double>(range) * 0.5);
    subdivideSquare(grid, size, halfRange, 0, 0, last, last);
    computeSeaFloorNormals(grid, size, faceNormals, vertexNormals);
}

void computeSeaFloorNormals(const float* heights, int size, Vec3* faceNormals, Vec3* vertexNormals) {
    const int n = size;
    const int m = size - 1;
    auto point = [&](int i, int j) {
        return Vec3{static_cast<float>(static_cast<double>(j) / m), heights[i * n + j],
                    static_cast<float>(static_cast<double>(i) / m)};
    };

    // Triangle normals: each cell split along its q0-q2 diagonal.
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < m; ++j) {
            const Vec3 q0 = point(i, j);
            const Vec3 q1 = point(i + 1, j);
            const Vec3 q2 = point(i + 1, j + 1);
            const Vec3 q3 = point(i, j + 1);
            Vec3& t0 = faceNormals[2 * (i * n + j)];
            Vec3& t1 = faceNormals[2 * (i * n + j) + 1];
            crossProduct(difference(q2, q1), difference(q0, q1), t0);
            normalizeVector(t0);
            crossProduct(difference(q3, q2), difference(q0, q2), t1);
            normalizeVector(t1);
        }
    }

    // Vertex normals: the two triangles of each cell on the point's diagonal
    // at half weight, the other two at full weight.
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            Vec3 total{};
            int count = 0;
            if (i < m && j < m) {
                total = sum(total, cellMean(faceNormals, i * n + j));
                ++count;
            }
            if (i > 0 && j > 0) {
                total = sum(total, cellMean(faceNormals, (i - 1) * n + (j - 1)));
                ++count;
            }
            if (j > 0 && i < m) {
                total = sum(total, faceNormals[2 * (i * n + (j - 1)) + 1]);
                ++count;
            }
            if (i > 0 && j < m) {
                total = sum(total, faceNormals[2 * ((i - 1) * n + j)]);
                ++count;
            }
            if (count != 0) {
                total = {static_cast<float>(static_cast<double>(total.x) / count),
                         static_cast<float>(static_cast<double>(total.y) / count),
                         static_cast<float>(static_cast<double>(total.z) / count)};
            }
            normalizeVector(total);
            vertexNormals[i * n + j] = total;
        }
    }
}
