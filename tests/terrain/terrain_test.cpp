/*
 * Checks the seeded random generator, the sea floor built from it by halving a square again and
 * again, the normals of that ground, and two vector helpers. The generator has one shared state:
 * generate() reseeds it with 0, builds a floor and notes the state left behind, and drawsBetween()
 * later steps the generator again to count the draws between two states. Both move the shared
 * state, so a test that needs a known sequence must seed it just before drawing. The normals tests
 * skip the generator and fill a small grid with heights of their own.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "sim/random.h"
#include "tests/support/checksum.h"
#include "sim/world.h"
#include "terrain/terrain.h"

namespace {

// Buffers hold kGridCells points whatever size is asked for, so size * size must not exceed that.
// Face normals need twice the room, two triangles to a cell.
struct Generated {
    std::vector<float> height = std::vector<float>(kGridCells, 0.0f);
    std::vector<Vec3> faceNormals = std::vector<Vec3>(2 * kGridCells);
    std::vector<Vec3> vertexNormals = std::vector<Vec3>(kGridCells);
    std::uint32_t stateAfter = 0;
};

// The state is read straight after the floor is built; another draw or a reseed in between would
// spoil the count that drawsBetween() takes from it.
Generated generate(int size, float base = 2.0f, float range = 1.3f) {
    Generated g;
    seedRandom(0);
    generateSeaFloor(g.height.data(), size, g.faceNormals.data(), g.vertexNormals.data(), base, range);
    g.stateAfter = randomState();
    return g;
}

// Counts draws by replaying them from one state until the other turns up: equal states give 0, and
// -1 means it was not met within 100000 steps. The generator is left where the search stopped, not
// where the caller had it.
int drawsBetween(std::uint32_t from, std::uint32_t to) {
    seedRandom(from);
    for (int n = 0; n < 100000; ++n) {
        if (randomState() == to) return n;
        randomInt();
    }
    return -1;
}

// Reference value of the k-th element set: displacement over the mean.
float displaced(int draw, double lo, double hi, double mean) {
    // A draw of 0 gives lo + mean and the largest, 32767, gives about hi + mean. With draw 38,
    // range 1.3 and mean 2.0: 38 * 2.6 * 3.05185094e-05 = 0.00302, less 1.3, plus 2.0, is 0.70302.
    // The sum is made in double and rounded to float once, since callers compare for exact
    // equality.
    return static_cast<float>(((draw * (hi - lo)) * 3.05185094e-05f) + lo + mean);
}

}  // namespace

TEST(RandomGenerator, FollowsTheLinearCongruence) {
    seedRandom(0);
    EXPECT_EQ(randomInt(), 38);  // (0 * 214013 + 2531011) >> 16
    EXPECT_EQ(randomState(), 2531011u);
    seedRandom(0xFFFFFFFFu);
    // The product wraps modulo 2^32: the seed acts as -1, so the state becomes 2531011 - 214013 =
    // 2316998, and its upper bits give a draw of 35.
    const std::uint32_t expected = 0xFFFFFFFFu * 214013u + 2531011u;
    EXPECT_EQ(randomInt(), static_cast<int>((expected >> 16) & 0x7FFF));
    EXPECT_EQ(randomState(), expected);
}

TEST(SeaFloorGeneration, CornersAndRangeMatchTheWorkedNumbers) {
    // Size 30 puts the corners at elements 0, 29, 870 and 899. They lie within 2.0 +/- 1.3, but
    // inner points add their own displacement to a mean of neighbours, so the lowest can fall
    // below 0.7, as the -0.21808 further down shows.
    const Generated g = generate(30);
    EXPECT_NEAR(g.height[0], 0.70302, 5e-6);
    EXPECT_NEAR(g.height[29], 1.31249, 5e-6);
    EXPECT_NEAR(g.height[29 * 30], 2.38520, 5e-6);
    EXPECT_NEAR(g.height[29 * 30 + 29], 0.89337, 5e-6);
    float lo = g.height[0], hi = g.height[0];
    for (int i = 0; i < 900; ++i) {
        lo = std::fmin(lo, g.height[i]);
        hi = std::fmax(hi, g.height[i]);
    }
    EXPECT_NEAR(lo, -0.21808, 5e-6);
    EXPECT_NEAR(hi, 2.78973, 5e-6);
}

TEST(SeaFloorGeneration, TakesExactlySizeSquaredDrawsAndLeavesNothingUnset) {
    // 1 and 2 leave no midpoints to fill; 3, 5 and 17 halve evenly down to single cells; 30 and 40
    // do not, as 29 splits into 14 and 15. One draw per point means that no point is drawn twice
    // where neighbouring squares share an edge.
    for (int size : {1, 2, 3, 5, 17, 30, 40}) {
        const Generated g = generate(size);
        EXPECT_EQ(drawsBetween(0, g.stateAfter), size * size) << "size " << size;
        for (int i = 0; i < size * size; ++i) {
            ASSERT_NE(g.height[i], kUnsetHeight) << "size " << size << " element " << i;
        }
    }
}

TEST(SeaFloorGeneration, SetsTheFirstElementsInDepthFirstOrder) {
    // Replays the first twelve draws by hand: corners, the five points of the
    // whole square, then the first three of its first quarter.
    const Generated g = generate(30);
    // Rewinds to the seed generate() used, so draws[k] is the k-th number the floor consumed.
    // Seeding before generate() would leave the sequence 900 draws further on.
    seedRandom(0);
    std::vector<int> draws;
    for (int i = 0; i < 12; ++i) draws.push_back(randomInt());
    // Widened to double so that the means below are not rounded to float before the displacement
    // is added.
    auto h = [&](int r, int c) { return static_cast<double>(g.height[r * 30 + c]); };
    const float range0 = 1.3f;
    const float range1 = range0 * 0.5f;  // halving is exact
    // The ranges run 1.3, 0.65, 0.585: the first step halves, the next multiplies by 0.9.
    const float range2 = static_cast<float>(static_cast<double>(range1) * 0.9f);
    const double r0 = range0, r1 = range1, r2 = range2;

    EXPECT_EQ(g.height[0], displaced(draws[0], -r0, r0, 2.0));
    EXPECT_EQ(g.height[29], displaced(draws[1], -r0, r0, 2.0));
    EXPECT_EQ(g.height[870], displaced(draws[2], -r0, r0, 2.0));
    EXPECT_EQ(g.height[899], displaced(draws[3], -r0, r0, 2.0));
    // Edge midpoints come in the order top, bottom, left, right, each the mean of its two corners;
    // 14 is 29 / 2 rounded down.
    EXPECT_EQ(h(0, 14), displaced(draws[4], -r1, r1, (h(0, 0) + h(0, 29)) * 0.5));
    EXPECT_EQ(h(29, 14), displaced(draws[5], -r1, r1, (h(29, 0) + h(29, 29)) * 0.5));
    EXPECT_EQ(h(14, 0), displaced(draws[6], -r1, r1, (h(0, 0) + h(29, 0)) * 0.5));
    EXPECT_EQ(h(14, 29), displaced(draws[7], -r1, r1, (h(0, 29) + h(29, 29)) * 0.5));
    // The centre comes last because it averages the four edge midpoints just set, and it moves by
    // only half the range, 0.325 either way.
    EXPECT_EQ(h(14, 14), displaced(draws[8], -r1 * 0.5, r1 * 0.5,
                                   (((h(0, 14) + h(29, 14)) + h(14, 0)) + h(14, 29)) * 0.25));
    // The first quarter spans rows and columns 0 to 14, so its midpoints fall at 7 and its corners
    // are points already set above.
    EXPECT_EQ(h(0, 7), displaced(draws[9], -r2, r2, (h(0, 0) + h(0, 14)) * 0.5));
    EXPECT_EQ(h(14, 7), displaced(draws[10], -r2, r2, (h(14, 0) + h(14, 14)) * 0.5));
    EXPECT_EQ(h(7, 0), displaced(draws[11], -r2, r2, (h(0, 0) + h(14, 0)) * 0.5));
}

TEST(SeaFloorGeneration, SmallGrids) {
    // Size 2 is just its four corners. In size 1 the corners coincide, yet only one draw is taken,
    // and it gives the same height as the first corner of the larger floor.
    const Generated two = generate(2);
    EXPECT_EQ(drawsBetween(0, two.stateAfter), 4);
    const Generated one = generate(1);
    EXPECT_EQ(drawsBetween(0, one.stateAfter), 1);
    EXPECT_NEAR(one.height[0], 0.70302, 5e-6);
    // No cells: the single point's normal stays the zero vector.
    EXPECT_EQ(one.vertexNormals[0].x, 0.0f);
    EXPECT_EQ(one.vertexNormals[0].y, 0.0f);
    EXPECT_EQ(one.vertexNormals[0].z, 0.0f);
}

// Every height and normal pinned, so a change in the order of draws or in
// the arithmetic shows here; after an intended change, put in the checksums
// printed.
TEST(SeaFloorGeneration, SameFloorEveryRun) {
    const Generated g = generate(30);
    // The hash takes in the whole buffer, not just the 900 points of this floor, so a new
    // kGridCells changes the checksum even if the floor stays the same.
    const std::uint64_t heights = fnv1a64(g.height.data(), g.height.size() * sizeof(float));
    const std::uint64_t normals = fnv1a64(g.vertexNormals.data(), g.vertexNormals.size() * sizeof(Vec3));
    EXPECT_EQ(heights, 0xf03a7dd2c36670bau) << "heights: checksum " << checksumText(heights);
    EXPECT_EQ(normals, 0x43baacffdc18d839u) << "vertex normals: checksum " << checksumText(normals);
}

// Feeds chosen heights to computeSeaFloorNormals(). Tests fill the first kSize * kSize heights row
// by row, then call compute(), which may be called again after a refill.
class SeaFloorNormals : public ::testing::Test {
protected:
    static constexpr int kSize = 5;
    std::vector<float> height = std::vector<float>(kGridCells, 0.0f);
    std::vector<Vec3> faces = std::vector<Vec3>(2 * kGridCells);
    std::vector<Vec3> points = std::vector<Vec3>(kGridCells);

    void compute() { computeSeaFloorNormals(height.data(), kSize, faces.data(), points.data()); }
};

TEST_F(SeaFloorNormals, LevelGroundPointsStraightUp) {
    for (int i = 0; i < kSize * kSize; ++i) height[i] = 1.25f;
    compute();
    for (int i = 0; i < kSize * kSize; ++i) {
        EXPECT_FLOAT_EQ(points[i].y, 1.0f) << "point " << i;
        EXPECT_EQ(points[i].x, 0.0f);
        EXPECT_EQ(points[i].z, 0.0f);
    }
    for (int i = 0; i < kSize - 1; ++i) {
        for (int j = 0; j < kSize - 1; ++j) {
            for (int t = 0; t < 2; ++t) {
                // Cells are numbered with the stride of the points, so cell (1, 2) has its
                // triangles at 14 and 15. The loops stop at kSize - 1 because the last row and
                // column start no cell.
                EXPECT_FLOAT_EQ(faces[2 * (i * kSize + j) + t].y, 1.0f);
            }
        }
    }
}

TEST_F(SeaFloorNormals, SlopesTiltTheNormalsAwayFromTheRise) {
    // Rising with the column index: negative x; with the row index: negative z.
    for (int i = 0; i < kSize; ++i)
        for (int j = 0; j < kSize; ++j) height[i * kSize + j] = 0.5f * j;
    compute();
    for (int i = 0; i < kSize * kSize; ++i) {
        EXPECT_LT(points[i].x, 0.0f) << "point " << i;
        EXPECT_NEAR(points[i].z, 0.0f, 1e-6);
    }
    for (int i = 0; i < kSize; ++i)
        for (int j = 0; j < kSize; ++j) height[i * kSize + j] = 0.5f * i;
    compute();
    for (int i = 0; i < kSize * kSize; ++i) {
        EXPECT_LT(points[i].z, 0.0f) << "point " << i;
        EXPECT_NEAR(points[i].x, 0.0f, 1e-6);
    }
}

TEST_F(SeaFloorNormals, CornerPointsTakeOnlyTheirOwnTriangles) {
    // A bumpy grid so that every triangle normal differs.
    for (int i = 0; i < kSize * kSize; ++i) height[i] = static_cast<float>((i * 7919) % 13) * 0.1f;
    compute();
    const int m = kSize - 1;
    // Triangle 0 of a cell holds its (i + 1, j) corner and triangle 1 its (i, j + 1) corner; both
    // share the diagonal from (i, j) to (i + 1, j + 1). That is why two grid corners below expect
    // one triangle and the other two expect a pair.
    auto face = [&](int i, int j, int t) { return faces[2 * (i * kSize + j) + t]; };
    // expected is a copy, so normalizing it here leaves the caller's face normal alone.
    auto expectUnit = [](Vec3 v, Vec3 expected, const char* what) {
        normalizeVector(expected);
        EXPECT_NEAR(v.x, expected.x, 1e-6) << what;
        EXPECT_NEAR(v.y, expected.y, 1e-6) << what;
        EXPECT_NEAR(v.z, expected.z, 1e-6) << what;
    };
    auto halfSum = [](Vec3 a, Vec3 b) {
        return Vec3{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
    };
    expectUnit(points[0], halfSum(face(0, 0, 0), face(0, 0, 1)), "(0, 0)");
    expectUnit(points[m], face(0, m - 1, 1), "(0, M)");
    expectUnit(points[m * kSize], face(m - 1, 0, 0), "(M, 0)");
    expectUnit(points[m * kSize + m], halfSum(face(m - 1, m - 1, 0), face(m - 1, m - 1, 1)), "(M, M)");
}

TEST(VectorHelpers, NormalizeAndCross) {
    Vec3 v{3.0f, 0.0f, 4.0f};
    normalizeVector(v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    // A zero vector has no direction and must come back as exact zeros, not as the NaN a division
    // by its length would give.
    Vec3 zero{};
    normalizeVector(zero);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    Vec3 c{};
    crossProduct(Vec3{1, 0, 0}, Vec3{0, 1, 0}, c);
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_EQ(c.y, 0.0f);
    EXPECT_EQ(c.z, 1.0f);
    // Swapping the operands flips the sign, which pins the handedness: x cross y is +z.
    crossProduct(Vec3{0, 1, 0}, Vec3{1, 0, 0}, c);
    EXPECT_EQ(c.z, -1.0f);
}
