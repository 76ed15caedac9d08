// The layer drawing on a headless OpenGL ES 2 context: list replays merged
// into one draw, two-sided lighting, texturing and fog, read back as pixels.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gl11/context.h"
#include "platform/egl/offscreen_context.h"

namespace {

constexpr int kSize = 64;

class Gl11Drawing : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(createOffscreenContext(kSize, kSize, context, error)) << error;
        setUpView();
    }

    // A new context starts from OpenGL's initial state: the view is set again.
    static void setUpView() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        const GLdouble frustum[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.02f, -1, 0, 0, -0.202f, 0};
        glMultMatrixd(frustum);  // 90 degrees wide, near 0.1, far 10
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override {
        glFinish();
        EXPECT_EQ(gl11::esErrorCount(), 0u) << "the layer gave OpenGL ES 2 calls it refused";
        destroyOffscreenContext(context);
    }

    std::vector<unsigned char> read() {
        std::vector<unsigned char> rgba;
        readFramePixels(kSize, kSize, rgba);
        return rgba;
    }

    static std::vector<int> centre(const std::vector<unsigned char>& rgba) {
        const std::size_t at = (static_cast<std::size_t>(kSize / 2) * kSize + kSize / 2) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2]};
    }

    OffscreenContext context;
};

// A small triangle in the plane z = 0, facing +z.
void triangle() {
    glBegin(GL_TRIANGLES);
    glNormal3f(0, 0, 1);
    glVertex3f(-0.1f, -0.1f, 0);
    glVertex3f(0.1f, -0.1f, 0);
    glVertex3f(0, 0.1f, 0);
    glEnd();
}

void litScene() {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);
    const GLfloat lampAt[4] = {1, 2, 3, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, lampAt);
}

void gridOf(void (*draw)()) {
    for (int i = 0; i < 100; ++i) {
        const float x = -0.9f + 0.18f * (i % 10), y = -0.9f + 0.18f * (i / 10);
        glTranslatef(x, y, -2.0f);
        draw();
        glTranslatef(-x, -y, 2.0f);
    }
}

TEST_F(Gl11Drawing, ListReplaysBecomeOneDrawOfTheSamePixels) {
    litScene();
    gridOf(triangle);
    const std::vector<unsigned char> immediate = read();

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glNewList(1, GL_COMPILE);
    triangle();
    glEndList();
    const unsigned long long before = gl11::drawCount();
    gridOf([] { glCallList(1); });
    const std::vector<unsigned char> replayed = read();
    EXPECT_EQ(gl11::drawCount() - before, 1u) << "100 replays with only the model-view between";
    EXPECT_TRUE(replayed == immediate) << "replayed lists draw other pixels than the same calls";
    int lit = 0;
    for (std::size_t i = 0; i < replayed.size(); i += 4) lit += replayed[i] > 0;
    EXPECT_GT(lit, 100) << "nothing was drawn";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A lit pyramid on its square base, each face its own normal: from the eye
// some faces turn away, and their corners are shared with faces that don't.
void pyramid() {
    const float apex[3] = {0, 0, 0.12f};
    const float base[4][3] = {{-0.1f, -0.1f, 0}, {0.1f, -0.1f, 0}, {0.1f, 0.1f, 0}, {-0.1f, 0.1f, 0}};
    glBegin(GL_TRIANGLES);
    // The base first, turned away: its own corners precede those drawn.
    glNormal3f(0, 0, -1);
    glVertex3fv(base[0]);
    glVertex3fv(base[2]);
    glVertex3fv(base[1]);
    for (int i = 0; i < 4; ++i) {
        const float* a = base[i];
        const float* b = base[(i + 1) % 4];
        glNormal3f(a[0] + b[0], a[1] + b[1], 0.1f);
        glVertex3fv(a);
        glVertex3fv(b);
        glVertex3fv(apex);
    }
    glEnd();
}

TEST_F(Gl11Drawing, CulledReplaysLightEveryVertexTheyDraw) {
    litScene();
    glEnable(GL_CULL_FACE);
    glEnable(GL_NORMALIZE);
    // Replayed first: the immediate calls would leave the very colours in
    // the layer's vertex storage that an unlit replayed vertex would show.
    glNewList(1, GL_COMPILE);
    pyramid();
    glEndList();
    gridOf([] { glCallList(1); });
    const std::vector<unsigned char> replayed = read();

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gridOf(pyramid);
    const std::vector<unsigned char> immediate = read();
    EXPECT_TRUE(replayed == immediate) << "replayed lists draw other pixels than the same calls";
    int lit = 0;
    for (std::size_t i = 0; i < replayed.size(); i += 4) lit += replayed[i] > 0;
    EXPECT_GT(lit, 100) << "nothing was drawn";
}

// Small unlit triangles given in window coordinates of a viewport that does
// not start at the corner: those that hold a pixel centre draw it, even at
// the very edge of their box or of a long side; one that holds none, even
// with centres in its box, gives ES 2 nothing.
TEST_F(Gl11Drawing, OnlyTrianglesHoldingNoPixelCentreAreLeftOut) {
    struct Case {
        const char* what;
        float window[3][2];  // pixel centres lie at n + 0.5
        int pixel[2];        // the pixel it draws, or -1
    };
    const Case cases[] = {
        {"around one centre", {{20.3f, 20.3f}, {20.7f, 20.4f}, {20.5f, 20.7f}}, {20, 20}},
        {"a centre just inside the left end of its box",
         {{30.49f, 30.5f}, {31.4f, 30.1f}, {31.4f, 30.9f}}, {30, 30}},
        {"a centre just inside the top of its box", {{40.1f, 39.6f}, {40.9f, 39.6f}, {40.5f, 40.51f}}, {40, 40}},
        {"a sliver a twentieth of a pixel wide over one centre",
         {{23.45f, 40.1f}, {23.55f, 40.1f}, {23.5f, 40.9f}}, {23, 40}},
        {"between four centres", {{25.6f, 25.6f}, {26.4f, 25.6f}, {26.0f, 26.4f}}, {-1, -1}},
        {"between two columns of centres", {{35.55f, 20.0f}, {36.45f, 20.0f}, {36.0f, 30.0f}}, {-1, -1}},
        {"a centre just inside the long side", {{20.2f, 30.2f}, {20.81f, 30.2f}, {20.2f, 30.81f}}, {20, 30}},
        {"a centre in its box, just beyond the long side",
         {{30.2f, 20.2f}, {30.75f, 20.2f}, {30.2f, 20.75f}}, {-1, -1}},
        {"a sliver across a box of four centres, between them",
         {{40.0f, 40.2f}, {42.0f, 42.2f}, {42.0f, 42.3f}}, {-1, -1}},
    };
    constexpr int kLeft = 8, kBottom = 4, kWidth = 48, kHeight = 56;
    glViewport(kLeft, kBottom, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
        const unsigned long long before = gl11::drawCount();
        glColor4f(1, 1, 1, 1);
        glBegin(GL_TRIANGLES);
        for (const auto& v : c.window) {
            glVertex3f((v[0] - kLeft) / kWidth * 2 - 1, (v[1] - kBottom) / kHeight * 2 - 1, 0);
        }
        glEnd();
        glFinish();
        const std::vector<unsigned char> rgba = read();
        int drawn = 0, at = -1;
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            if (rgba[i] != 0) {
                ++drawn;
                at = static_cast<int>(i / 4);
            }
        }
        if (c.pixel[0] < 0) {
            EXPECT_EQ(drawn, 0);
            EXPECT_EQ(gl11::drawCount() - before, 0u) << "a triangle that draws nothing went to ES 2";
        } else {
            EXPECT_EQ(drawn, 1);
            EXPECT_EQ(at, (kSize - 1 - c.pixel[1]) * kSize + c.pixel[0]) << "rows are read top first";
        }
    }
}

TEST_F(Gl11Drawing, AStateChangeBetweenReplaysSplitsTheDraw) {
    litScene();
    glNewList(1, GL_COMPILE);
    triangle();
    glEndList();
    glCallList(1);
    glEnable(GL_BLEND);
    glCallList(1);
    const unsigned long long before = gl11::drawCount();
    glFinish();
    EXPECT_EQ(gl11::drawCount() - before, 1u);  // the blended one; the first went at the change
}

// The rasteriser gets what precedes a frame's list replays before the main
// thread spends its longest stretch on them: once a frame, so the later
// replays and draws still merge.
TEST_F(Gl11Drawing, AFramesFirstReplaySendsWhatPrecedesIt) {
    litScene();
    glNewList(1, GL_COMPILE);
    triangle();
    glEndList();
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        triangle();
        unsigned long long before = gl11::drawCount();
        glCallList(1);
        EXPECT_EQ(gl11::drawCount() - before, 1u) << "the triangle before the first replay was held";
        before = gl11::drawCount();
        triangle();
        glCallList(1);
        EXPECT_EQ(gl11::drawCount() - before, 0u) << "a later replay sent the frame's work again";
        glFinish();
        EXPECT_EQ(gl11::drawCount() - before, 1u);
    }
}

// What a window that swaps behind the layer's back relies on: the held
// draw reaches ES 2 at the flush, not only at a finish or a read.
TEST_F(Gl11Drawing, AFlushSendsTheHeldDraw) {
    litScene();
    triangle();
    const unsigned long long before = gl11::drawCount();
    glFlush();
    EXPECT_EQ(gl11::drawCount() - before, 1u);
}

// A square facing away from the eye, lit by emission only: red in front,
// green behind.
void squareFacingAway() {
    const GLfloat red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, none[4] = {0, 0, 0, 1};
    glEnable(GL_LIGHTING);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        glMaterialfv(face, GL_AMBIENT, none);
        glMaterialfv(face, GL_DIFFUSE, none);
        glMaterialfv(face, GL_EMISSION, face == GL_FRONT ? red : green);
    }
    glBegin(GL_QUADS);
    glNormal3f(0, 0, -1);
    glVertex3f(-1, -1, -2);
    glVertex3f(-1, 1, -2);
    glVertex3f(1, 1, -2);
    glVertex3f(1, -1, -2);
    glEnd();
}

TEST_F(Gl11Drawing, TwoSidedLightingShowsTheBackMaterialOnBackFaces) {
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    squareFacingAway();
    EXPECT_EQ(centre(read()), (std::vector<int>{0, 255, 0}));
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    squareFacingAway();
    EXPECT_EQ(centre(read()), (std::vector<int>{255, 0, 0}));
    glEnable(GL_CULL_FACE);
    glClear(GL_COLOR_BUFFER_BIT);
    squareFacingAway();
    EXPECT_EQ(centre(read()), (std::vector<int>{0, 0, 0})) << "a culled back face was drawn";
}

// An unlit square at distance 10 over a 2 x 2 texture of one colour.
void texturedSquare() {
    const unsigned char texels[16] = {200, 100, 50, 255, 200, 100, 50, 255,
                                      200, 100, 50, 255, 200, 100, 50, 255};
    glBindTexture(GL_TEXTURE_2D, 7);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glEnable(GL_TEXTURE_2D);
    glColor4f(0.5f, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-20, -20, -10);
    glTexCoord2f(1, 0);
    glVertex3f(20, -20, -10);
    glTexCoord2f(1, 1);
    glVertex3f(20, 20, -10);
    glTexCoord2f(0, 1);
    glVertex3f(-20, 20, -10);
    glEnd();
}

void expectNear(const std::vector<int>& actual, const std::vector<int>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t c = 0; c < actual.size(); ++c) {
        EXPECT_LE(std::abs(actual[c] - expected[c]), 1) << "channel " << c << " is " << actual[c];
    }
}

TEST_F(Gl11Drawing, TexturesModulateTheColourAndLinearFogMixesIn) {
    // Far plane 10 would clip the square: a farther projection.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const GLdouble frustum[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.002, -1, 0, 0, -0.2002, 0};
    glMultMatrixd(frustum);
    glMatrixMode(GL_MODELVIEW);
    texturedSquare();
    expectNear(centre(read()), {100, 100, 50});

    const GLfloat blue[4] = {0, 0, 1, 1};
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, 0);
    glFogf(GL_FOG_END, 20);
    glFogfv(GL_FOG_COLOR, blue);
    glEnable(GL_FOG);
    texturedSquare();
    expectNear(centre(read()), {50, 50, 153});
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A context made while another lives, and the first destroyed while not
// current: the layer starts afresh in the new one and draws there.
TEST_F(Gl11Drawing, ASecondContextStartsAfresh) {
    litScene();
    gridOf(triangle);
    OffscreenContext second;
    std::string error;
    ASSERT_TRUE(createOffscreenContext(kSize, kSize, second, error)) << error;
    std::swap(context, second);
    destroyOffscreenContext(second);
    setUpView();
    squareFacingAway();
    EXPECT_EQ(centre(read()), (std::vector<int>{255, 0, 0}));
}

TEST_F(Gl11Drawing, UsesTheLayerDoesNotProvideAreErrors) {
    glShadeModel(GL_FLAT);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    glNewList(2, GL_COMPILE);
    glTranslatef(1, 0, 0);
    glEndList();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
    glBegin(GL_POINTS);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
}

}  // namespace
