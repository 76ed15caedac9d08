// The sea floor's triangles and walls as they reach the rasteriser (GL
// feedback, lighting off so each vertex carries the cell's ripple colour).
#include <cmath>
#include <string>

#include "render/sea_floor_render.h"
#include "sim/world.h"
#include "tests/render/render_fixture.h"

namespace {

constexpr double kScale = 4.0;  // the unit square and heights up to 4 fit the view

class SeaFloorDrawing : public RenderTest {
protected:
    std::vector<FeedbackPrimitive> surface(int size) {
        useFlatFeedbackView(kScale);
        // The grid drawn at the size asked, whatever size it was made at.
        SeaFloor floor = world.seaFloor;
        floor.size = size;
        return captureFeedback(GL_3D_COLOR_TEXTURE, [&] {
            drawSeaFloorSurface(floor, world.causticPhaseA, world.causticPhaseB);
        });
    }
    std::vector<FeedbackPrimitive> walls(int size) {
        useFlatFeedbackView(kScale);
        return captureFeedback(GL_3D, [&] { drawSeaFloorWalls(world.seaFloor.height, size); });
    }
    // Window position of grid point (row, column) of the 30 x 30 floor.
    bool landsAt(const FeedbackVertex& v, double x, double y) {
        const double wx = (x / kScale + 1.0) * 0.5 * kWidth;
        const double wy = (y / kScale + 1.0) * 0.5 * kHeight;
        return std::fabs(v.x - wx) < 0.01 && std::fabs(v.y - wy) < 0.01;
    }
    float h(int row, int column) { return world.seaFloor.height[row * world.seaFloor.size + column]; }
};

TEST_F(SeaFloorDrawing, SurfaceIsTwoTrianglesPerCellWindingCounterClockwiseFromAbove) {
    const auto primitives = surface(30);
    ASSERT_EQ(primitives.size(), 1682u);
    for (const FeedbackPrimitive& p : primitives) {
        ASSERT_EQ(p.token, GLenum(GL_POLYGON_TOKEN));
        ASSERT_EQ(p.vertices.size(), 3u);
    }
    // Cell (0, 0): (0,0), (1,0), (1,1) then (0,0), (1,1), (0,1) as (row, column).
    const double m = 29.0;
    const int rows[6] = {0, 1, 1, 0, 1, 0};
    const int columns[6] = {0, 0, 1, 0, 1, 1};
    for (int k = 0; k < 6; ++k) {
        const FeedbackVertex& v = primitives[k / 3].vertices[k % 3];
        EXPECT_TRUE(landsAt(v, columns[k] / m, h(rows[k], columns[k])))
            << "vertex " << k << " of cell (0, 0) at (" << v.x << ", " << v.y << ")";
        EXPECT_NEAR(v.texture[0], columns[k] / 30.0, 1e-6) << "vertex " << k;
        EXPECT_NEAR(v.texture[1], rows[k] / 30.0, 1e-6) << "vertex " << k;
    }
    // The last grid point's texture coordinate is 29/30, not 1.
    const FeedbackVertex& last = primitives.back().vertices[1];
    EXPECT_NEAR(last.texture[0], 29.0 / 30.0, 1e-6);
    EXPECT_NEAR(last.texture[1], 29.0 / 30.0, 1e-6);
}

TEST_F(SeaFloorDrawing, FirstCellAtPhaseZeroHasTheRippleColour) {
    const auto primitives = surface(30);
    ASSERT_GE(primitives.size(), 2u);
    for (int k = 0; k < 6; ++k) {
        const float* c = primitives[k / 3].vertices[k % 3].colour;
        EXPECT_NEAR(c[0], 0.37622, 2e-5) << "vertex " << k;
        EXPECT_NEAR(c[1], 0.18811, 2e-5) << "vertex " << k;
        EXPECT_EQ(c[2], 0.0f);
        EXPECT_EQ(c[3], 1.0f);
    }
}

struct ShadowCase {
    const char* name;
    float shadow;
    double red;  // 0.8 b with b from the phase-0 ripple of cell (0, 0)
};

class SeaFloorShadowColour : public SeaFloorDrawing, public ::testing::WithParamInterface<ShadowCase> {};

TEST_P(SeaFloorShadowColour, ShadowDarkensTheCellAndNeverBelowBlack) {
    world.seaFloor.shadow[0] = GetParam().shadow;
    const auto primitives = surface(30);
    ASSERT_GE(primitives.size(), 3u);
    EXPECT_NEAR(primitives[0].vertices[0].colour[0], GetParam().red, 2e-5);
    EXPECT_NEAR(primitives[0].vertices[0].colour[1], GetParam().red / 2.0, 2e-5);
    // The next cell keeps its own, unshadowed colour.
    EXPECT_GT(primitives[2].vertices[0].colour[0], 0.09f);
}

INSTANTIATE_TEST_SUITE_P(Shadows, SeaFloorShadowColour,
                         ::testing::Values(ShadowCase{"none", 0.0f, 0.8 * 0.470282},
                                           ShadowCase{"light", -0.1f, 0.8 * (0.470282 - 0.2)},
                                           ShadowCase{"darkest", -0.4f, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SeaFloorDrawing, RipplesMoveWithThePhases) {
    const float before = surface(30)[0].vertices[0].colour[0];
    world.causticPhaseA = 1.0f;
    const float movedA = surface(30)[0].vertices[0].colour[0];
    world.causticPhaseB = 2.0f;
    const float movedB = surface(30)[0].vertices[0].colour[0];
    EXPECT_NE(before, movedA);
    EXPECT_NE(movedA, movedB);
}

// Feedback hands each quad over as two triangles.
TEST_F(SeaFloorDrawing, WallsAreTwentyNineQuadsPerSideDownToLocalZero) {
    const auto primitives = walls(30);
    ASSERT_EQ(primitives.size(), 2u * 116u);
    for (const FeedbackPrimitive& p : primitives) {
        ASSERT_EQ(p.token, GLenum(GL_POLYGON_TOKEN));
        ASSERT_EQ(p.vertices.size(), 3u);
    }
    const double m = 29.0;
    // Does quad q (triangles 2q and 2q + 1) have a corner at window (x, y)?
    auto hasCorner = [&](std::size_t q, double x, double y) {
        for (std::size_t t : {2 * q, 2 * q + 1}) {
            for (const FeedbackVertex& v : primitives[t].vertices) {
                if (landsAt(v, x, y)) return true;
            }
        }
        return false;
    };
    // Quad 0 of the row-0 wall: the edge heights down to 0.
    EXPECT_TRUE(hasCorner(0, 0.0, h(0, 0)));
    EXPECT_TRUE(hasCorner(0, 1.0 / m, h(0, 1)));
    EXPECT_TRUE(hasCorner(0, 1.0 / m, 0.0));
    EXPECT_TRUE(hasCorner(0, 0.0, 0.0));
    // The last quad, of the column-M wall, reaches grid row 29 of column 29.
    EXPECT_TRUE(hasCorner(115, 1.0, h(28, 29)));
    EXPECT_TRUE(hasCorner(115, 1.0, h(29, 29)));
    EXPECT_TRUE(hasCorner(115, 1.0, 0.0));
}

TEST_F(SeaFloorDrawing, SizeOneSendsNoPrimitive) {
    EXPECT_TRUE(surface(1).empty());
    EXPECT_TRUE(walls(1).empty());
}

}  // namespace
