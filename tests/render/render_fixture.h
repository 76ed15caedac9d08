// Shared pieces of the in-process rendering tests: one offscreen context per
// test suite, a started scene before each test, frames read back as RGBA,
// an independent projection of scene points for the orbit view, and GL
// feedback capture for counting primitives and their vertices.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/egl/offscreen_context.h"
#include "render/gl_headers.h"
#include "render/scene.h"
#include "sim/vec3.h"

struct Rgba {
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 0;
};

// Within `tolerance` levels in each of red, green and blue.
bool nearColour(const Rgba& actual, const Rgba& expected, int tolerance);
std::string describe(const Rgba& colour);

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;  // rows top-down

    Rgba at(int x, int y) const;
};

struct ScreenPoint {
    double x = 0.0;  // pixels from the left edge
    double y = 0.0;  // pixels from the top edge
    double depth = 0.0;  // scene units in front of the eye
};

// Where the orbit camera puts a scene point, worked out from the eye position
// with a look-at construction and the 60-degree perspective. The eye circles
// the point (0, 6, 0) at the camera's distance, `pitch` degrees above the
// horizontal; a positive yaw turns it towards +x (the camera's rotation by
// -yaw about y puts the eye at (d cos p sin yaw, 6 + d sin p, d cos p cos yaw)).
ScreenPoint projectOrbitView(const Vec3& point, int width, int height);

class RenderTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    static void SetUpTestSuite();
    static void TearDownTestSuite();

    // A fresh world as start-up leaves it (sea floor, mesh normals), the
    // periscope at its lower limit and the viewport at kWidth x kHeight.
    void SetUp() override;

    // Draws with the texture flags in `textures` (none bound until a test
    // sets them).
    Frame renderFrame();
    // The depth buffer value (0..1) at a pixel, top-down like Frame.
    double depthAt(int x, int y);

    SceneTextures textures;

    static OffscreenContext context;
    static std::string contextError;
};

struct FeedbackVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;  // window coordinates
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};   // GL_3D_COLOR and GL_3D_COLOR_TEXTURE
    float texture[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // GL_3D_COLOR_TEXTURE only
};

struct FeedbackPrimitive {
    GLenum token = 0;  // GL_POLYGON_TOKEN, GL_LINE_TOKEN, GL_LINE_RESET_TOKEN, ...
    std::vector<FeedbackVertex> vertices;
};

// Runs draw in feedback mode with the given vertex type (GL_3D, GL_3D_COLOR
// or GL_3D_COLOR_TEXTURE) and returns what reached the rasteriser. A drawing
// too large for the buffer fails the test and returns nothing.
std::vector<FeedbackPrimitive> captureFeedback(GLenum type, const std::function<void()>& draw);

// Model-view and projection that map scene coordinates within +-scale onto
// the whole viewport, with culling, lighting and depth testing off, so that
// every primitive reaches feedback.
void useFlatFeedbackView(double scale);
