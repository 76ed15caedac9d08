/*
 * Renders the real scene into an offscreen context and gives tests three ways to check the result.
 * renderFrame draws the global `world` and reads the pixels back, while depthAt samples the depth
 * buffer of what was last drawn. projectOrbitView computes where a point should land from
 * `world.orbit` alone, without asking GL. captureFeedback instead records the primitives a drawing
 * sends, usually after useFlatFeedbackView has set plain matrices. All but the projection need the
 * suite's context, which SetUp checks before each test.
 */
#include "tests/render/render_fixture.h"

#include <cmath>
#include <sstream>

#include "app/scene_state.h"
#include "render/camera.h"
#include "render/meshes.h"
#include "render/scene.h"
#include "sim/display_pose.h"
#include "sim/world.h"

OffscreenContext RenderTest::context;
std::string RenderTest::contextError;

bool nearColour(const Rgba& actual, const Rgba& expected, int tolerance) {
    return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
           std::abs(actual.b - expected.b) <= tolerance;
}

std::string describe(const Rgba& colour) {
    std::ostringstream out;
    out << "(" << colour.r << ", " << colour.g << ", " << colour.b << ", " << colour.a << ")";
    return out.str();
}

Rgba Frame::at(int x, int y) const {
    // Four bytes per pixel: in a frame 320 wide, (2, 1) starts at byte (320 + 2) * 4 = 1288.
    // Nothing is range-checked, so x and y must lie inside the frame.
    const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
}

ScreenPoint projectOrbitView(const Vec3& point, int width, int height) {
    const double pi = std::acos(-1.0);
    const double pitch = world.orbit.pitch * pi / 180.0;
    const double yaw = world.orbit.yaw * pi / 180.0;
    const double d = world.orbit.distance;
    const double target[3] = {0.0, 6.0, 0.0};
    const double eye[3] = {target[0] + d * std::cos(pitch) * std::sin(yaw), target[1] + d * std::sin(pitch),
                           target[2] + d * std::cos(pitch) * std::cos(yaw)};
    double forward[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const double fl = std::sqrt(forward[0] * forward[0] + forward[1] * forward[1] + forward[2] * forward[2]);
    for (double& c : forward) c /= fl;
    // right = forward x up(0, 1, 0); up' = right x forward
    double right[3] = {-forward[2], 0.0, forward[0]};
    // This length is |cos(pitch)|, so the right axis loses its direction as the pitch nears 90
    // degrees.
    const double rl = std::sqrt(right[0] * right[0] + right[2] * right[2]);
    for (double& c : right) c /= rl;
    const double up[3] = {right[1] * forward[2] - right[2] * forward[1],
                          right[2] * forward[0] - right[0] * forward[2],
                          right[0] * forward[1] - right[1] * forward[0]};
    const double rel[3] = {point.x - eye[0], point.y - eye[1], point.z - eye[2]};
    // The pan is added along the eye's own axes, after the rotation, so it shifts the picture the
    // same way at any yaw.
    const double vx = rel[0] * right[0] + rel[1] * right[1] + rel[2] * right[2] + world.orbit.panX;
    const double vy = rel[0] * up[0] + rel[1] * up[1] + rel[2] * up[2] + world.orbit.panY;
    const double vz = rel[0] * forward[0] + rel[1] * forward[1] + rel[2] * forward[2];
    const double halfHeight = std::tan(30.0 * pi / 180.0);
    const double aspect = static_cast<double>(width) / height;
    const double ndcX = vx / (vz * halfHeight * aspect);
    const double ndcY = vy / (vz * halfHeight);
    // Window y grows downwards, hence 1 - ndcY. With no pan, (0, 6, 0) gives ndc (0, 0), the
    // centre (160, 120) of a 320 x 240 view.
    return ScreenPoint{(ndcX + 1.0) * 0.5 * width, (1.0 - ndcY) * 0.5 * height, vz};
}

void RenderTest::SetUpTestSuite() {
    // Suites derived from this class share the statics, so an earlier suite's message must not
    // linger.
    contextError.clear();
    if (!createOffscreenContext(kWidth, kHeight, context, contextError)) {
        // A failure is only stored here; SetUp recognises it by the null handle and fails each
        // test with the message.
        context = OffscreenContext{};
    }
}

void RenderTest::TearDownTestSuite() { destroyOffscreenContext(context); }

void RenderTest::SetUp() {
    ASSERT_NE(context.context, nullptr) << "no offscreen context: " << contextError;
    // Tests write to the global `world`, so it is reset before anything else is set on it.
    resetWorld();
    initSceneState();
    computeAllMeshFaceNormals();
    world.periscope.length = 1.5f;
    onReshape(kWidth, kHeight);
}

Frame RenderTest::renderFrame() {
    refreshDisplayPose();
    drawScene(world, textures);
    Frame frame;
    frame.width = kWidth;
    frame.height = kHeight;
    readFramePixels(kWidth, kHeight, frame.rgba);
    return frame;
}

double RenderTest::depthAt(int x, int y) {
    GLfloat depth = -1.0f;
    // GL counts rows from the bottom: y = 0 reads row 239.
    glReadPixels(x, kHeight - 1 - y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
}

std::vector<FeedbackPrimitive> captureFeedback(GLenum type, const std::function<void()>& draw) {
    std::vector<GLfloat> buffer(1 << 20);
    // GL rejects this call once feedback mode is on, so the buffer is handed over first.
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), type, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns the number of values written, not of primitives.
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<FeedbackPrimitive> primitives;
    // An overflow returns -1 and leaves nothing to read: an empty capture
    // would pass for a drawing that sent no primitive at all.
    if (used < 0) {
        ADD_FAILURE() << "the feedback buffer of " << buffer.size()
                      << " values overflowed: the drawing sent more than it can hold";
        return primitives;
    }
    const bool withColour = type == GL_3D_COLOR || type == GL_3D_COLOR_TEXTURE;
    const bool withTexture = type == GL_3D_COLOR_TEXTURE;
    // Takes 3, 7 or 11 values depending on `type`, advancing the caller's index; a wrong size
    // would misread every later token.
    auto readVertex = [&](GLint& at) {
        FeedbackVertex v;
        v.x = buffer[at++];
        v.y = buffer[at++];
        v.z = buffer[at++];
        if (withColour) {
            for (float& c : v.colour) c = buffer[at++];
        }
        if (withTexture) {
            for (float& c : v.texture) c = buffer[at++];
        }
        return v;
    };
    for (GLint at = 0; at < used;) {
        FeedbackPrimitive primitive;
        primitive.token = static_cast<GLenum>(buffer[at++]);
        int count = 0;
        if (primitive.token == GL_POLYGON_TOKEN) {
            count = static_cast<int>(buffer[at++]);
        } else if (primitive.token == GL_LINE_TOKEN || primitive.token == GL_LINE_RESET_TOKEN) {
            count = 2;
        } else if (primitive.token == GL_POINT_TOKEN || primitive.token == GL_BITMAP_TOKEN ||
                   primitive.token == GL_DRAW_PIXEL_TOKEN || primitive.token == GL_COPY_PIXEL_TOKEN) {
            count = 1;
        } else if (primitive.token == GL_PASS_THROUGH_TOKEN) {
            // A pass-through token carries one value, skipped here; the entry is kept without
            // vertices.
            ++at;
        }
        for (int k = 0; k < count; ++k) {
            primitive.vertices.push_back(readVertex(at));
        }
        primitives.push_back(primitive);
    }
    return primitives;
}

void useFlatFeedbackView(double scale) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // With an identity projection the clip volume is +-1. At scale 4, x = 1 becomes 0.25 and lands
    // at window x 200 of 320.
    glScaled(1.0 / scale, 1.0 / scale, 1.0 / scale);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
}
