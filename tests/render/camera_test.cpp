// The reshape work: viewport and perspective for the size it is given.
#include <cmath>

#include "render/camera.h"
#include "sim/world.h"
#include "tests/render/render_fixture.h"

namespace {

using Reshape = RenderTest;

// Aspect and field of view read back from the projection matrix.
void readPerspective(double& aspect, double& fieldOfViewDegrees) {
    GLdouble m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    // A perspective matrix has m[5] = cot(fov / 2) and m[0] = m[5] / aspect, so the ratio gives
    // the aspect back. At 640 by 480 and 60 degrees, m[5] is about 1.732 and m[0] about 1.299,
    // giving 1.333; atan(1 / 1.732) is 30 degrees, doubled to 60.
    aspect = m[5] / m[0];
    fieldOfViewDegrees = 2.0 * std::atan(1.0 / m[5]) * 180.0 / std::acos(-1.0);
}

struct SizeCase {
    int width, height;
    double aspect;
};

class ReshapeSize : public RenderTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ReshapeSize, SetsViewportSizeAndSixtyDegreePerspective) {
    const SizeCase& c = GetParam();
    onReshape(c.width, c.height);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], c.width);
    EXPECT_EQ(viewport[3], c.height);
    double aspect = 0.0, fieldOfView = 0.0;
    readPerspective(aspect, fieldOfView);
    // The tolerance is relative because the aspects range from 0.75 to 143 (1001 / 7), and
    // rounding error grows with the value.
    EXPECT_NEAR(aspect, c.aspect, 1e-6 * c.aspect);
    EXPECT_NEAR(fieldOfView, 60.0, 1e-6);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW) << "the frame expects the model-view matrix selected";
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReshapeSize,
                         ::testing::Values(SizeCase{640, 480, 4.0 / 3.0}, SizeCase{480, 640, 0.75},
                                           SizeCase{1, 1, 1.0}, SizeCase{1001, 7, 1001.0 / 7.0}));

TEST_F(Reshape, NearAndFarPlanesAreAtPointOneAndEighty) {
    onReshape(640, 480);
    GLdouble m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    // For gluPerspective, m[10] = (f + n) / (n - f) and m[14] = 2fn / (n - f).
    const double nearPlane = m[14] / (m[10] - 1.0);
    // With planes at 0.1 and 80, m[10] is about -1.0025 and m[14] about -0.20025. This divisor is
    // therefore only about -0.0025, which magnifies rounding in m[10], while the near plane
    // divides by about -2.0025.
    const double farPlane = m[14] / (m[10] + 1.0);
    EXPECT_NEAR(nearPlane, 0.1, 1e-6);
    EXPECT_NEAR(farPlane, 80.0, 1e-3);  // read back from single precision
}

TEST_F(Reshape, ZeroHeightChangesNothingAndTheNextReshapeApplies) {
    onReshape(640, 480);
    glMatrixMode(GL_MODELVIEW);
    // The first reshape left the identity here, so the x translation, element 12 in column-major
    // order, becomes exactly 1 and serves as a marker.
    glTranslatef(1.0f, 2.0f, 3.0f);  // a reshape that returns early must not touch it
    onReshape(300, 0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
    double aspect = 0.0, fieldOfView = 0.0;
    readPerspective(aspect, fieldOfView);
    EXPECT_NEAR(aspect, 4.0 / 3.0, 1e-6);
    GLfloat modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    EXPECT_EQ(modelview[12], 1.0f);

    // A valid size after the rejected one shows that the early return does not block later calls.
    onReshape(200, 100);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 200);
    EXPECT_EQ(viewport[3], 100);
    readPerspective(aspect, fieldOfView);
    EXPECT_NEAR(aspect, 2.0, 1e-6);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    EXPECT_EQ(modelview[12], 0.0f) << "the reshape leaves the identity on the model-view matrix";
}

TEST_F(Reshape, SwitchingToTheBowViewAndBackLeavesTheOrbitCameraAndPicture) {
    world.orbit.yaw = 40.0f;
    world.orbit.pitch = 22.0f;
    const Frame before = renderFrame();
    world.viewMode = 1;
    // The picture is dropped; this frame runs only for what it might leave behind in the world or
    // the GL state.
    renderFrame();
    world.viewMode = 0;
    const Frame after = renderFrame();
    EXPECT_EQ(world.orbit.yaw, 40.0f);
    EXPECT_EQ(world.orbit.pitch, 22.0f);
    // Not set by this test, so 30 is the starting distance, expected to survive both switches.
    EXPECT_EQ(world.orbit.distance, 30.0f);
    EXPECT_TRUE(before.rgba == after.rgba);
}

}  // namespace
