// The vessel in whole frames: it is drawn where its display pose puts it,
// its propeller blades widen with the propeller speed, and its shadow darkens
// the sea floor below it.
#include <cmath>
#include <string>
#include <vector>

#include "sim/shadow.h"
#include "sim/world.h"
#include "tests/render/render_fixture.h"

namespace {

int difference(const Rgba& a, const Rgba& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Pixel scale of the perspective: pixels per scene unit at depth 1.
double pixelsPerUnitAtDepthOne(int height) { return height / 2.0 / std::tan(std::acos(-1.0) / 6.0); }

class VesselPlacement : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        world.orbit.distance = 20.0f;  // eye at (0, 6, 20), looking along -z
        world.orbit.pitch = 0.0f;
    }
    Frame frameWithVesselAt(const Vec3& pos, float heading) {
        world.vessel.pos = pos;
        world.vessel.heading = heading;
        return renderFrame();
    }
    // Behind the eye: not drawn at all.
    Frame frameWithoutVessel() { return frameWithVesselAt({0.0f, 7.0f, 100.0f}, 90.0f); }
};

struct PositionPair {
    const char* name;
    Vec3 first, second;
};

class VesselFollowsPose : public VesselPlacement, public ::testing::WithParamInterface<PositionPair> {};

// Moving the vessel changes the picture only around its old and its new
// projected position, and at both.
TEST_P(VesselFollowsPose, PixelsChangeOnlyAroundTheTwoPositions) {
    const PositionPair& c = GetParam();
    const Frame first = frameWithVesselAt(c.first, 90.0f);
    const Frame second = frameWithVesselAt(c.second, 90.0f);
    const ScreenPoint a = projectOrbitView(c.first, kWidth, kHeight);
    const ScreenPoint b = projectOrbitView(c.second, kWidth, kHeight);
    // The model reaches 2.9 units from its centre (bow tip, periscope head).
    const double reachA = 3.0 * pixelsPerUnitAtDepthOne(kHeight) / a.depth;
    const double reachB = 3.0 * pixelsPerUnitAtDepthOne(kHeight) / b.depth;
    int changed = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (difference(first.at(x, y), second.at(x, y)) == 0) continue;
            ++changed;
            const bool nearA = std::hypot(x - a.x, y - a.y) <= reachA;
            const bool nearB = std::hypot(x - b.x, y - b.y) <= reachB;
            ASSERT_TRUE(nearA || nearB) << "pixel (" << x << ", " << y << ") changed, far from both vessel positions ("
                                        << a.x << ", " << a.y << ") and (" << b.x << ", " << b.y << ")";
        }
    }
    EXPECT_GT(difference(first.at(int(a.x), int(a.y)), second.at(int(a.x), int(a.y))), 30)
        << "the vessel's centre pixel at the first position";
    EXPECT_GT(difference(first.at(int(b.x), int(b.y)), second.at(int(b.x), int(b.y))), 30)
        << "the vessel's centre pixel at the second position";
    EXPECT_GT(changed, 200);
}

INSTANTIATE_TEST_SUITE_P(Moves, VesselFollowsPose,
                         ::testing::Values(PositionPair{"sideways", {-6, 7, 0}, {6, 7, 0}},
                                           PositionPair{"up_and_back", {0, 5, 3}, {2, 10, -4}},
                                           PositionPair{"diagonal", {-10, 11, -6}, {8, 5, 5}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AttitudeCase {
    const char* name;
    float heading, pitch;
};

class VesselAttitude : public VesselPlacement, public ::testing::WithParamInterface<AttitudeCase> {};

// The bow lies along the forward axis (cos p sin h, -sin p, cos p cos h):
// a point just inside the bow sphere is covered, the point as far out on the
// other side, past the propeller, is left as in a frame without the vessel.
TEST_P(VesselAttitude, BowPointsAlongHeadingAndPitch) {
    const AttitudeCase& c = GetParam();
    const Vec3 centre{0.0f, 7.0f, 0.0f};
    const Frame empty = frameWithoutVessel();
    world.vessel.pitch = c.pitch;
    const Frame drawn = frameWithVesselAt(centre, c.heading);
    const double pi = std::acos(-1.0);
    const double p = c.pitch * pi / 180.0, h = c.heading * pi / 180.0;
    const double forward[3] = {std::cos(p) * std::sin(h), -std::sin(p), std::cos(p) * std::cos(h)};
    auto alongAxis = [&](double distance) {
        return projectOrbitView({float(centre.x + distance * forward[0]), float(centre.y + distance * forward[1]),
                                 float(centre.z + distance * forward[2])},
                                kWidth, kHeight);
    };
    const ScreenPoint bow = alongAxis(1.85);
    const ScreenPoint beyondStern = alongAxis(-1.85);
    const int bx = int(bow.x), by = int(bow.y), sx = int(beyondStern.x), sy = int(beyondStern.y);
    EXPECT_GT(difference(drawn.at(bx, by), empty.at(bx, by)), 30)
        << "bow pixel (" << bx << ", " << by << ") is " << describe(drawn.at(bx, by)) << ", empty "
        << describe(empty.at(bx, by));
    EXPECT_EQ(difference(drawn.at(sx, sy), empty.at(sx, sy)), 0)
        << "pixel (" << sx << ", " << sy << ") beyond the stern is " << describe(drawn.at(sx, sy)) << ", empty "
        << describe(empty.at(sx, sy));
}

INSTANTIATE_TEST_SUITE_P(Attitudes, VesselAttitude,
                         ::testing::Values(AttitudeCase{"facing_plus_x", 90, 0}, AttitudeCase{"facing_minus_x", 270, 0},
                                           AttitudeCase{"nose_down", 90, 40}, AttitudeCase{"nose_up", 90, -40},
                                           AttitudeCase{"turned_nose_down", 240, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VesselPlacement, BobbingTiltsTheDrawnModelOnly) {
    const Vec3 centre{0.0f, 7.0f, 0.0f};
    world.bobPhase = 0.0f;
    const Frame level = frameWithVesselAt(centre, 90.0f);
    world.bobPhase = 1.0f;  // pitch offset 1.5 sin 2, roll offset 1.5 cos 1
    const Frame bobbed = frameWithVesselAt(centre, 90.0f);
    EXPECT_FALSE(level.rgba == bobbed.rgba);
    EXPECT_EQ(world.vessel.pitch, 0.0f);
    EXPECT_NEAR(world.displayPose.pitch, 1.5 * std::sin(2.0), 1e-6);
}

// Seen from straight behind, inside the water, with the vessel at the look
// point: the two blades facing backwards, over the tail cap.
class PropellerBlades : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        world.vessel.pos = {0.0f, 6.0f, 0.0f};
        world.vessel.heading = 90.0f;  // bow towards +x
        world.orbit.distance = 8.0f;
        world.orbit.pitch = 0.0f;
        world.orbit.yaw = -90.0f;  // eye at (-8, 6, 0), behind the stern
    }
    // Grey propeller pixels within the tail cap's outline.
    int bladePixels() {
        const Frame frame = renderFrame();
        const int cx = kWidth / 2, cy = kHeight / 2;
        const int reach = int(0.6 * pixelsPerUnitAtDepthOne(kHeight) / 6.5);
        int grey = 0;
        for (int y = cy - reach; y <= cy + reach; ++y) {
            for (int x = cx - reach; x <= cx + reach; ++x) {
                const Rgba p = frame.at(x, y);
                if (std::abs(p.r - p.b) <= 12 && std::abs(p.r - p.g) <= 12 && p.r > 40) ++grey;
            }
        }
        return grey;
    }
};

TEST_F(PropellerBlades, BladesWidenWithThePropellerSpeed) {
    const float speeds[] = {1.5f, 30.0f, 60.0f, 90.0f};
    std::vector<int> counts;
    for (float speed : speeds) {
        world.propeller.speed = speed;
        counts.push_back(bladePixels());
    }
    ASSERT_GT(counts[0], 20) << "the blades should show at the lowest speed";
    // A blade of three slices over a sweep s covers 3/2 r^2 sin(s/3).
    auto area = [](double speed) { return std::sin((speed + 30.0) / 3.0 * std::acos(-1.0) / 180.0); };
    for (std::size_t k = 1; k < counts.size(); ++k) {
        EXPECT_GT(counts[k], counts[k - 1]) << "speed " << speeds[k] << " against " << speeds[k - 1];
        const double expectedRatio = area(speeds[k]) / area(speeds[0]);
        const double ratio = double(counts[k]) / counts[0];
        EXPECT_NEAR(ratio, expectedRatio, 0.15 * expectedRatio)
            << "blade pixels at speed " << speeds[k] << ": " << counts[k] << " against " << counts[0] << " at speed "
            << speeds[0];
    }
}

TEST_F(PropellerBlades, AngleTurnsTheBlades) {
    world.propeller.speed = 1.5f;
    const Frame atZero = renderFrame();
    world.propeller.angle = 45.0f;
    const Frame turned = renderFrame();
    EXPECT_FALSE(atZero.rgba == turned.rgba);
}

// The shadow grid, filled from the vessel's position, darkens the floor
// around the point below the vessel and nowhere lightens it. Both frames are
// drawn with the vessel moved out of sight, which would otherwise hide most
// of its shadow from above.
TEST_F(VesselPlacement, ShadowDarkensTheFloorBelowTheVessel) {
    world.orbit.distance = 20.0f;  // low enough to see under the lid
    world.orbit.pitch = 20.0f;
    world.vessel.pos = {4.0f, 6.0f, 2.0f};
    updateSeaFloorShadow();
    world.vessel.pos = {0.0f, 7.0f, 100.0f};
    const Frame shadowed = renderFrame();
    for (float& value : world.seaFloor.shadow) value = 0.0f;
    const Frame unshadowed = renderFrame();
    double sumX = 0.0, sumY = 0.0;
    int darker = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgba before = unshadowed.at(x, y);
            const Rgba after = shadowed.at(x, y);
            if (difference(before, after) == 0) continue;
            ASSERT_LT(after.r + after.g + after.b, before.r + before.g + before.b)
                << "pixel (" << x << ", " << y << ") got lighter: " << describe(before) << " to " << describe(after);
            ++darker;
            sumX += x;
            sumY += y;
        }
    }
    ASSERT_GT(darker, 100);
    // Below the vessel: the floor's height at its cell, raised by 1.
    const int n = world.seaFloor.size;
    const int column = int((4.0 + 18.0) / 36.0 * n);
    const int row = int((2.0 + 12.0) / 24.0 * n);
    const ScreenPoint below =
        projectOrbitView({4.0f, 1.0f + world.seaFloor.height[row * n + column], 2.0f}, kWidth, kHeight);
    const double tolerance = 2.5 * pixelsPerUnitAtDepthOne(kHeight) / below.depth;
    EXPECT_NEAR(sumX / darker, below.x, tolerance);
    EXPECT_NEAR(sumY / darker, below.y, tolerance);
}

}  // namespace
