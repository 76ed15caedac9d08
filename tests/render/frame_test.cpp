// Whole frames drawn offscreen: what a user would see go wrong in the
// background, the orbit placement, the fog, the lighting, the transparent
// pieces, and the state a frame leaves behind.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "render/materials.h"
#include "render/scene.h"
#include "sim/display_pose.h"
#include "sim/world.h"
#include "tests/render/render_fixture.h"

namespace {

const Rgba kClearColour{153, 153, 204, 255};  // (0.6, 0.6, 0.8) in bytes
const Rgba kFogColour{102, 102, 102, 255};    // (0.4, 0.4, 0.4)

bool inside(const ScreenPoint& p, int width, int height, int margin) {
    return p.depth > 0.0 && p.x >= margin && p.y >= margin && p.x < width - margin && p.y < height - margin;
}

using FrameComposition = RenderTest;

TEST_F(FrameComposition, BackgroundKeepsTheClearColourWhereNothingIsDrawn) {
    world.orbit.distance = 75.0f;  // the whole ground plane well inside the frame
    const Frame frame = renderFrame();
    const std::pair<int, int> corners[] = {{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}};
    for (const auto& [x, y] : corners) {
        const Rgba pixel = frame.at(x, y);
        EXPECT_TRUE(nearColour(pixel, kClearColour, 0) && pixel.a == 255)
            << "pixel (" << x << ", " << y << ") is " << describe(pixel) << ", the clear colour is "
            << describe(kClearColour);
    }
}

TEST_F(FrameComposition, TwoRendersOfTheSameWorldGiveIdenticalPixels) {
    const Frame first = renderFrame();
    const Frame second = renderFrame();
    EXPECT_TRUE(first.rgba == second.rgba);
}

struct OrbitCase {
    const char* name;
    float distance, pitch, yaw, panX, panY;
};

class OrbitPlacement : public RenderTest, public ::testing::WithParamInterface<OrbitCase> {};

// The near corners of the ground plane (y = 0, x +-22, z +-16) land where the
// orbit camera's eye position and look point put them: just inside a corner
// is ground, just outside is background.
TEST_P(OrbitPlacement, GroundPlaneCornersLandAtTheirProjectedPixels) {
    const OrbitCase& c = GetParam();
    world.orbit.distance = c.distance;
    world.orbit.pitch = c.pitch;
    world.orbit.yaw = c.yaw;
    world.orbit.panX = c.panX;
    world.orbit.panY = c.panY;
    const Frame frame = renderFrame();

    std::vector<Vec3> corners = {{-22, 0, 16}, {22, 0, 16}, {22, 0, -16}, {-22, 0, -16}};
    // The two corners nearest the eye: nothing can stand in front of them.
    std::sort(corners.begin(), corners.end(), [&](const Vec3& a, const Vec3& b) {
        return projectOrbitView(a, kWidth, kHeight).depth < projectOrbitView(b, kWidth, kHeight).depth;
    });
    int checked = 0;
    for (int k = 0; k < 2; ++k) {
        const Vec3& corner = corners[k];
        const ScreenPoint in = projectOrbitView({corner.x * 0.95f, 0.0f, corner.z * 0.95f}, kWidth, kHeight);
        const ScreenPoint out = projectOrbitView({corner.x * 1.05f, 0.0f, corner.z * 1.05f}, kWidth, kHeight);
        if (!inside(in, kWidth, kHeight, 1) || !inside(out, kWidth, kHeight, 1)) {
            continue;
        }
        ++checked;
        const Rgba ground = frame.at(int(in.x), int(in.y));
        const Rgba beyond = frame.at(int(out.x), int(out.y));
        EXPECT_FALSE(nearColour(ground, kClearColour, 2))
            << "just inside corner (" << corner.x << ", " << corner.z << ") at pixel (" << int(in.x) << ", "
            << int(in.y) << ") shows the background " << describe(ground);
        EXPECT_TRUE(nearColour(beyond, kClearColour, 0))
            << "just outside corner (" << corner.x << ", " << corner.z << ") at pixel (" << int(out.x) << ", "
            << int(out.y) << ") is " << describe(beyond) << ", not the background";
    }
    EXPECT_EQ(checked, 2) << "both near corners should project inside the frame";
}

INSTANTIATE_TEST_SUITE_P(Cameras, OrbitPlacement,
                         ::testing::Values(OrbitCase{"initial_pitch_far", 75, 15, 0, 0, 0},
                                           OrbitCase{"steep_and_turned", 75, 40, 35, 0, 0},
                                           OrbitCase{"turned_behind", 72, 20, -150, 0, 0},
                                           OrbitCase{"panned", 75, 15, 0, 6, -4},
                                           OrbitCase{"quarter_turn", 70, 25, 90, -3, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The bow view from far outside the tank: facing it, everything drawn lies
// beyond the fog's end and comes out in pure fog grey, or, where only
// translucent glass lies over the background, a blend of fog grey and the
// clear colour; the background itself keeps the clear colour.
TEST_F(FrameComposition, BowViewDrawsFarSurfacesInTheFogColour) {
    world.viewMode = 1;
    world.vessel.pos = {0.0f, 7.0f, 45.0f};  // eye 27 units from the nearest surface
    world.vessel.heading = 180.0f;          // looking along -z, at the tank
    const Frame frame = renderFrame();
    int fogged = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgba pixel = frame.at(x, y);
            if (nearColour(pixel, kFogColour, 1)) {
                ++fogged;
                continue;
            }
            // Somewhere on the line from fog grey to the clear colour.
            const double t = double(pixel.r - kFogColour.r) / (kClearColour.r - kFogColour.r);
            const Rgba blend{pixel.r, pixel.r, int(std::lround(kFogColour.b + t * (kClearColour.b - kFogColour.b))),
                             255};
            ASSERT_TRUE(t >= 0.0 && t <= 1.0 && nearColour(pixel, blend, 2))
                << "pixel (" << x << ", " << y << ") is " << describe(pixel)
                << ", neither fog grey, nor background, nor a blend of the two";
        }
    }
    EXPECT_GT(fogged, kWidth * kHeight / 10) << "the tank should fill part of the view";
}

TEST_F(FrameComposition, BowViewLooksAlongTheHeading) {
    world.viewMode = 1;
    world.vessel.pos = {0.0f, 7.0f, 60.0f};
    world.vessel.heading = 0.0f;  // looking along +z, away from the tank
    const Frame frame = renderFrame();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            ASSERT_TRUE(nearColour(frame.at(x, y), kClearColour, 0))
                << "pixel (" << x << ", " << y << ") is " << describe(frame.at(x, y));
        }
    }
}

TEST_F(FrameComposition, OrbitViewHasNoFog) {
    // About the bow view's eye of the fog test, looking at the tank.
    world.orbit.distance = 53.0f;
    world.orbit.pitch = 0.0f;
    world.orbit.panY = -1.0f;
    const Frame frame = renderFrame();
    int grey = 0;
    int drawn = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgba pixel = frame.at(x, y);
            if (nearColour(pixel, kClearColour, 0)) continue;
            ++drawn;
            if (nearColour(pixel, kFogColour, 2)) ++grey;
        }
    }
    EXPECT_GT(drawn, kWidth * kHeight / 10);
    EXPECT_LT(grey, drawn / 20) << grey << " of " << drawn << " drawn pixels are fog grey";
}

// The OpenGL lighting equation for one lamp at a vertex of the ground plane
// (normal +y), with an infinite viewer looking from `toEye`.
Rgba litGroundColour(const LightSource& lamp, const Vec3& vertex, const double toEye[3]) {
    const Material& m = groundMaterial;
    double l[3] = {lamp.position[0] - vertex.x, lamp.position[1] - vertex.y, lamp.position[2] - vertex.z};
    const double ll = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    for (double& c : l) c /= ll;
    double h[3] = {l[0] + toEye[0], l[1] + toEye[1], l[2] + toEye[2]};
    const double hl = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    for (double& c : h) c /= hl;
    const double nl = std::max(0.0, l[1]);
    const double nh = std::max(0.0, h[1]);
    const double specularFactor = nl > 0.0 ? std::pow(nh, m.shininess) : 0.0;
    int channel[3];
    for (int k = 0; k < 3; ++k) {
        const double value = m.emission[k] + m.ambient[k] * lamp.ambient[k] + m.diffuse[k] * lamp.diffuse[k] * nl +
                             m.specular[k] * lamp.specular[k] * specularFactor;
        channel[k] = int(std::lround(std::min(1.0, value) * 255.0));
    }
    return Rgba{channel[0], channel[1], channel[2], 255};
}

struct LampCase {
    const char* name;
    float pitch, yaw;
    Vec3 corner;
};

class LampLighting : public RenderTest, public ::testing::WithParamInterface<LampCase> {};

// Every lamp adds its ambient term wherever it is switched on, so a ground
// corner matches the colour that lamp 0 alone gives only if lamps 1 to 5
// stay off; the colour also pins lamp 0 at (-9, 16, -6) in the scene
// whatever the camera.
TEST_P(LampLighting, GroundCornerIsLitByLampZeroAlone) {
    const LampCase& c = GetParam();
    world.orbit.distance = 38.0f;
    world.orbit.pitch = c.pitch;
    world.orbit.yaw = c.yaw;
    const Frame frame = renderFrame();
    const double pi = std::acos(-1.0);
    const double p = c.pitch * pi / 180.0;
    const double y = c.yaw * pi / 180.0;
    const double toEye[3] = {std::cos(p) * std::sin(y), std::sin(p), std::cos(p) * std::cos(y)};
    const Rgba expected = litGroundColour(lights[0], c.corner, toEye);
    const ScreenPoint at = projectOrbitView({c.corner.x * 0.985f, 0.0f, c.corner.z * 0.985f}, kWidth, kHeight);
    ASSERT_TRUE(inside(at, kWidth, kHeight, 0)) << "corner projects to (" << at.x << ", " << at.y << ")";
    const Rgba actual = frame.at(int(at.x), int(at.y));
    EXPECT_TRUE(nearColour(actual, expected, 4))
        << "ground near corner (" << c.corner.x << ", " << c.corner.z << ") is " << describe(actual)
        << ", lamp 0 alone gives " << describe(expected);
}

INSTANTIATE_TEST_SUITE_P(Corners, LampLighting,
                         ::testing::Values(LampCase{"steep_right_corner", 60, 0, {22, 0, 16}},
                                           LampCase{"steep_left_corner", 60, 0, {-22, 0, 16}},
                                           LampCase{"turned_left", 45, -30, {22, 0, 16}},
                                           LampCase{"turned_right", 50, 25, {-22, 0, 16}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A horizontal line of sight above the water and under the lid passes only
// through glass (and a bubble): it is tinted, but the depth buffer keeps its
// cleared value there, while an opaque piece does write depth.
class TransparentPieces : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        world.orbit.distance = 14.0f;  // eye at (0, 14.5, 14), outside the glass
        world.orbit.pitch = 0.0f;
        world.orbit.panY = -8.5f;
    }
};

TEST_F(TransparentPieces, GlassIsBlendedButWritesNoDepth) {
    const Frame frame = renderFrame();
    const int cx = kWidth / 2, cy = kHeight / 2;
    EXPECT_FALSE(nearColour(frame.at(cx, cy), kClearColour, 2))
        << "the glass should tint the background, got " << describe(frame.at(cx, cy));
    EXPECT_EQ(depthAt(cx, cy), 1.0);
    const ScreenPoint vessel = projectOrbitView(world.vessel.pos, kWidth, kHeight);
    EXPECT_LT(depthAt(int(vessel.x), int(vessel.y)), 1.0) << "the opaque vessel should write depth";
}

TEST_F(TransparentPieces, BubbleIsBlendedButWritesNoDepth) {
    const int cx = kWidth / 2, cy = kHeight / 2;
    const Rgba without = renderFrame().at(cx, cy);
    world.bubbles.slots[500].active = 1;
    world.bubbles.slots[500].pos = {0.0f, 14.5f, 9.0f};
    const Rgba with = renderFrame().at(cx, cy);
    EXPECT_FALSE(nearColour(with, without, 2))
        << "the bubble should show: " << describe(with) << " against " << describe(without);
    EXPECT_EQ(depthAt(cx, cy), 1.0);
}

// Each bubble is placed by a translation there and back, so the second one
// lands at its own position, not shifted by the first.
TEST_F(TransparentPieces, EveryActiveBubbleIsDrawnAtItsOwnPosition) {
    const Vec3 positions[] = {{0.0f, 14.5f, 9.0f}, {1.0f, 14.0f, 9.0f}, {-1.2f, 15.0f, 8.0f}};
    const Frame without = renderFrame();
    for (int k = 0; k < 3; ++k) {
        world.bubbles.slots[100 + 300 * k].active = 1;
        world.bubbles.slots[100 + 300 * k].pos = positions[k];
    }
    const Frame with = renderFrame();
    for (const Vec3& p : positions) {
        const ScreenPoint at = projectOrbitView(p, kWidth, kHeight);
        const Rgba a = without.at(int(at.x), int(at.y));
        const Rgba b = with.at(int(at.x), int(at.y));
        EXPECT_FALSE(nearColour(a, b, 2)) << "no bubble at (" << p.x << ", " << p.y << ", " << p.z << "): pixel ("
                                          << int(at.x) << ", " << int(at.y) << ") stays " << describe(b);
    }
}

TEST_F(TransparentPieces, InactiveBubbleDrawsNothingWhateverItsPosition) {
    const Frame without = renderFrame();
    world.bubbles.slots[7].active = 0;
    world.bubbles.slots[7].pos = {0.0f, 14.5f, 9.0f};
    EXPECT_TRUE(renderFrame().rgba == without.rgba);
}

// The vent cone is drawn with culling off and two-sided lighting, so the
// far half of its wall, turned away from the eye, still reaches the
// rasteriser lit in the inner material: green equal to blue (every term of
// (0.8, 0.3, 0.3) and of the white specular keeps them equal), red well
// above. No other material of the scene gives that signature.
TEST_F(FrameComposition, VentConeShowsItsInsideInTheInnerMaterial) {
    const auto primitives = captureFeedback(GL_3D_COLOR, [this] {
        refreshDisplayPose();
        drawScene(world, textures);
    });
    int inner = 0;
    for (const FeedbackPrimitive& p : primitives) {
        if (p.token != GL_POLYGON_TOKEN || p.vertices.empty()) continue;
        const float* c = p.vertices[0].colour;
        if (std::fabs(c[1] - c[2]) < 1e-4f && c[0] > c[1] + 0.1f) ++inner;
    }
    EXPECT_GT(inner, 10) << "polygons lit in the inner material";
}

// A snapshot of state a frame touches, as named numbers.
std::vector<std::pair<std::string, double>> snapshotState() {
    std::vector<std::pair<std::string, double>> state;
    auto add = [&](const std::string& name, const float* values, int count) {
        for (int k = 0; k < count; ++k) state.emplace_back(name + "[" + std::to_string(k) + "]", values[k]);
    };
    const std::pair<const char*, GLenum> caps[] = {
        {"GL_LIGHTING", GL_LIGHTING}, {"GL_LIGHT0", GL_LIGHT0},       {"GL_LIGHT1", GL_LIGHT1},
        {"GL_LIGHT5", GL_LIGHT5},     {"GL_DEPTH_TEST", GL_DEPTH_TEST}, {"GL_CULL_FACE", GL_CULL_FACE},
        {"GL_BLEND", GL_BLEND},       {"GL_FOG", GL_FOG},             {"GL_NORMALIZE", GL_NORMALIZE},
        {"GL_TEXTURE_2D", GL_TEXTURE_2D}, {"GL_COLOR_MATERIAL", GL_COLOR_MATERIAL}};
    for (const auto& [name, cap] : caps) state.emplace_back(name, glIsEnabled(cap));
    const std::pair<const char*, std::pair<GLenum, int>> values[] = {
        {"GL_MODELVIEW_MATRIX", {GL_MODELVIEW_MATRIX, 16}},
        {"GL_PROJECTION_MATRIX", {GL_PROJECTION_MATRIX, 16}},
        {"GL_COLOR_CLEAR_VALUE", {GL_COLOR_CLEAR_VALUE, 4}},
        {"GL_LIGHT_MODEL_AMBIENT", {GL_LIGHT_MODEL_AMBIENT, 4}},
        {"GL_LIGHT_MODEL_TWO_SIDE", {GL_LIGHT_MODEL_TWO_SIDE, 1}},
        {"GL_DEPTH_WRITEMASK", {GL_DEPTH_WRITEMASK, 1}},
        {"GL_DEPTH_FUNC", {GL_DEPTH_FUNC, 1}},
        {"GL_BLEND_SRC", {GL_BLEND_SRC, 1}},
        {"GL_BLEND_DST", {GL_BLEND_DST, 1}},
        {"GL_SHADE_MODEL", {GL_SHADE_MODEL, 1}},
        {"GL_FOG_MODE", {GL_FOG_MODE, 1}},
        {"GL_FOG_END", {GL_FOG_END, 1}},
        {"GL_FOG_COLOR", {GL_FOG_COLOR, 4}},
        {"GL_CURRENT_COLOR", {GL_CURRENT_COLOR, 4}},
        {"GL_CURRENT_NORMAL", {GL_CURRENT_NORMAL, 3}},
        {"GL_LINE_WIDTH", {GL_LINE_WIDTH, 1}},
        {"GL_TEXTURE_BINDING_2D", {GL_TEXTURE_BINDING_2D, 1}},
        {"GL_MATRIX_MODE", {GL_MATRIX_MODE, 1}},
        {"GL_MODELVIEW_STACK_DEPTH", {GL_MODELVIEW_STACK_DEPTH, 1}},
        {"GL_ATTRIB_STACK_DEPTH", {GL_ATTRIB_STACK_DEPTH, 1}},
        {"GL_COLOR_MATERIAL_PARAMETER", {GL_COLOR_MATERIAL_PARAMETER, 1}},
    };
    for (const auto& [name, query] : values) {
        float buffer[16] = {};
        glGetFloatv(query.first, buffer);
        add(name, buffer, query.second);
    }
    const std::pair<const char*, GLenum> materialParts[] = {
        {"material GL_AMBIENT", GL_AMBIENT}, {"material GL_DIFFUSE", GL_DIFFUSE}, {"material GL_EMISSION", GL_EMISSION}};
    for (const auto& [name, part] : materialParts) {
        float buffer[4] = {};
        glGetMaterialfv(GL_FRONT, part, buffer);
        add(std::string("front ") + name, buffer, 4);
        glGetMaterialfv(GL_BACK, part, buffer);
        add(std::string("back ") + name, buffer, 4);
    }
    for (int i = 0; i < kLampCount; ++i) {
        float buffer[4] = {};
        glGetLightfv(GL_LIGHT0 + i, GL_POSITION, buffer);
        add("GL_LIGHT" + std::to_string(i) + " GL_POSITION", buffer, 4);
        glGetLightfv(GL_LIGHT0 + i, GL_DIFFUSE, buffer);
        add("GL_LIGHT" + std::to_string(i) + " GL_DIFFUSE", buffer, 4);
    }
    return state;
}

void expectSameState(const std::vector<std::pair<std::string, double>>& before,
                     const std::vector<std::pair<std::string, double>>& after) {
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t k = 0; k < before.size(); ++k) {
        EXPECT_EQ(before[k].second, after[k].second) << before[k].first << " changed";
    }
}

using FrameStateIsolation = RenderTest;

TEST_F(FrameStateIsolation, FromTheStartUpStateEverythingIsRestored) {
    for (int view : {0, 1}) {
        world.viewMode = view;
        const auto before = snapshotState();
        renderFrame();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "view " << view;
        expectSameState(before, snapshotState());
    }
}

TEST_F(FrameStateIsolation, FromAnUnusualStateEverythingIsRestored) {
    world.viewMode = 1;
    textures = SceneTextures{true, true};
    world.bubbles.slots[3] = Bubble{{1.0f, 5.0f, 2.0f}, {}, 1, 0};
    glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    glDisable(GL_LIGHTING);
    glEnable(GL_LIGHT3);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_GREATER);
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_EXP);
    glShadeModel(GL_FLAT);
    glColor4f(0.3f, 0.6f, 0.9f, 0.5f);
    glLineWidth(3.0f);
    glRotatef(10.0f, 0.0f, 1.0f, 0.0f);
    const auto before = snapshotState();
    renderFrame();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    expectSameState(before, snapshotState());
    glPopAttrib();  // nothing was pushed: the stack must be back to empty
    EXPECT_EQ(glGetError(), GLenum(GL_STACK_UNDERFLOW));

    // Back to the start-up state for the tests that follow on this context.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glEnable(GL_LIGHTING);
    glDisable(GL_LIGHT3);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_EXP);
    glShadeModel(GL_SMOOTH);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glLineWidth(1.0f);
    glLoadIdentity();
}

TEST_F(FrameStateIsolation, FrameRefreshesTheDisplayPoseWithoutAdvancingTheBob) {
    world.vessel.pos = {4.0f, 8.0f, -2.0f};
    world.vessel.heading = 33.0f;
    world.bobPhase = 0.5f;
    renderFrame();
    EXPECT_EQ(world.displayPose.pos.x, 4.0f);
    EXPECT_EQ(world.displayPose.pos.y, 8.0f);
    EXPECT_EQ(world.displayPose.pos.z, -2.0f);
    EXPECT_EQ(world.displayPose.heading, 33.0f);
    EXPECT_EQ(world.bobPhase, 0.5f);
}

}  // namespace
