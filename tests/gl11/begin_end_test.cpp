// Between glBegin and glEnd only the calls that specify vertices are
// allowed: any other is GL_INVALID_OPERATION and changes nothing, the
// primitive under way included.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <map>
#include <string>
#include <vector>

#include "gl11/context.h"
#include "platform/egl/offscreen_context.h"

namespace {

// Makes each forbidden call in the middle of a primitive and compares what can be observed
// afterwards with a run that made no call. drawAround opens a new context, sets known state, draws
// two primitives with the call placed before the second glEnd, takes the error and passes on to
// observe, which queries state, draws a probe square and reads the frame back. The first test
// keeps one reference result per primitive mode and requires equality with it. The second test
// covers calls that remain legal there and checks that their values arrive.
constexpr int kSize = 32;
// Bound by drawAround and named by the glDeleteTextures entry: a deletion that took effect would
// turn the binding observe reads from 5 to 0.
constexpr GLuint kTexture = 5;

// What a call could change, as the layer lets it be seen: the values it
// answers for, the picture drawn after it and the draws sent for it.
struct Observed {
    std::vector<float> floats;
    std::vector<int> ints;
    std::vector<unsigned char> picture;
    // An absolute count, not a difference, so two runs can only match if counting starts from the
    // same value in each new context.
    unsigned long long draws = 0;
    bool operator==(const Observed& o) const {
        return floats == o.floats && ints == o.ints && picture == o.picture && draws == o.draws;
    }
};

// The queries come before the square, because drawing it sets the current colour, which is one of
// the values compared.
Observed observe() {
    Observed o;
    for (GLenum name : {GL_MODELVIEW_MATRIX, GL_PROJECTION_MATRIX, GL_TEXTURE_MATRIX, GL_CURRENT_COLOR,
                        GL_CURRENT_NORMAL, GL_COLOR_CLEAR_VALUE, GL_FOG_COLOR, GL_FOG_START, GL_FOG_END,
                        GL_LINE_WIDTH, GL_LIGHT_MODEL_AMBIENT}) {
        // Zeroed for each name because a query may write fewer than 16 values: GL_FOG_START fills
        // one and leaves 15 zeros. Each name thus adds 16 floats and the vectors of two runs line
        // up element by element.
        GLfloat v[16] = {};
        glGetFloatv(name, v);
        o.floats.insert(o.floats.end(), v, v + 16);
    }
    for (GLenum name : {GL_VIEWPORT, GL_MATRIX_MODE, GL_MODELVIEW_STACK_DEPTH, GL_PROJECTION_STACK_DEPTH,
                        GL_TEXTURE_STACK_DEPTH, GL_ATTRIB_STACK_DEPTH, GL_TEXTURE_BINDING_2D,
                        GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH, GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH}) {
        GLint v[4] = {};
        glGetIntegerv(name, v);
        o.ints.insert(o.ints.end(), v, v + 4);
    }
    GLint width = 0;
    // drawAround gives the bound texture a 2 x 2 image, so this reads 2. The 1 x 1 uploads in the
    // table would make it 1 if they went through.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    o.ints.push_back(width);
    // A square wound clockwise, a little way off: culling, lighting, fog or
    // a changed matrix or viewport left on would show in it.
    glColor4f(0.6f, 0.6f, 0.6f, 1);
    glBegin(GL_QUADS);
    glVertex3f(-0.9f, -0.9f, 0);
    glVertex3f(-0.9f, -0.3f, 0);
    glVertex3f(-0.3f, -0.3f, 0);
    glVertex3f(-0.3f, -0.9f, 0);
    glEnd();
    // The layer holds draws back to merge them. Reading the frame sends what is held, so the count
    // must be taken after it.
    readFramePixels(kSize, kSize, o.picture);
    o.draws = gl11::drawCount();
    // drawAround has already taken the error its glEnd left, so one found here comes from the
    // queries or the square: state left broken by the call.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return o;
}

// Primitives of `mode` in a fresh context, the second with `call`
// made after its vertices, if given; `untouched` says whether the call left
// its out-parameters alone, `error` is the error its glEnd leaves.
Observed drawAround(GLenum mode, bool (*call)(), bool& untouched, GLenum& error) {
    OffscreenContext context;
    std::string failure;
    // EXPECT and not ASSERT: the fatal form returns without a value, which a function returning
    // Observed can't do.
    EXPECT_TRUE(createOffscreenContext(kSize, kSize, context, failure)) << failure;
    glMatrixMode(GL_PROJECTION);
    // Column by column, so w becomes minus the eye's z. With the translation by -2 below, w is 2
    // and coordinates halve: a vertex at x = 0.8 lands at 0.4 in the window's -1 to 1 range.
    const GLdouble frustum[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.02f, -1, 0, 0, -0.202f, 0};
    glMultMatrixd(frustum);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0, 0, -2);
    // No red in the background, so the red channel alone tells drawn pixels from cleared ones.
    glClearColor(0, 0, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindTexture(GL_TEXTURE_2D, kTexture);
    const unsigned char texels[16] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    glTexImage2D(GL_TEXTURE_2D, 0, 4, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // One primitive before, held to be drawn with the next: a flush would
    // leave the stream shorter than where the next one began.
    glColor4f(1, 1, 1, 1);
    glNormal3f(0, 0, 1);
    glBegin(mode);
    glVertex3f(0.3f, -0.9f, 0);
    glVertex3f(0.9f, -0.9f, 0);
    glVertex3f(0.9f, -0.4f, 0);
    glEnd();
    glBegin(mode);
    glVertex3f(-0.5f, -0.2f, 0);
    glVertex3f(0.8f, -0.2f, 0);
    glVertex3f(0.8f, 0.8f, 0);
    // Without a call there is nothing to fill in, so the reference run counts as untouched.
    untouched = call == nullptr || call();
    glEnd();
    // Read only after glEnd, since glGetError is itself forbidden before it. Reading also clears
    // the flag, which observe relies on.
    error = glGetError();
    Observed observed = observe();
    EXPECT_EQ(gl11::esErrorCount(), 0u) << "the layer gave OpenGL ES 2 calls it refused";
    destroyOffscreenContext(context);
    return observed;
}

// The -7 must match what the caller prefilled. The model-view here holds only 0, 1 and -2, so a
// matrix written over the array can't pass for the fill.
bool unchanged(const GLfloat* v, int count) {
    for (int i = 0; i < count; ++i) {
        if (v[i] != -7.0f) return false;
    }
    return true;
}

// The calls GL forbids between glBegin and glEnd, the layer's own and
// those its GLU makes; each gives whether it left what it fills alone.
struct Forbidden {
    const char* what;
    // Also the key of the reference run this entry is compared with.
    GLenum mode;
    // A plain function pointer, so the lambdas can't capture. Those whose call fills nothing use
    // the comma operator to make the call and then give true.
    bool (*call)();
};

const Forbidden kForbidden[] = {
    // A flush or a read there once emptied the stream under the primitive,
    // and glEnd asked for some 32 GB.
    {"glFlush", GL_TRIANGLES, [] { return glFlush(), true; }},
    {"glFinish", GL_TRIANGLES, [] { return glFinish(), true; }},
    {"glReadPixels", GL_TRIANGLES,
     [] {
         // The scene's channels are 0, 51, 153 or 255, so 7 can't come from a real read.
         unsigned char pixel[4] = {7, 7, 7, 7};
         glReadPixels(16, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
         return pixel[0] == 7 && pixel[1] == 7 && pixel[2] == 7 && pixel[3] == 7;
     }},
    {"glFlush in a line loop", GL_LINE_LOOP, [] { return glFlush(), true; }},
    {"glFinish in a line loop", GL_LINE_LOOP, [] { return glFinish(), true; }},
    {"glReadPixels in a line loop", GL_LINE_LOOP,
     [] {
         // A line loop still needs its first vertex at glEnd, to draw the closing segment from
         // (0.8, 0.8) back to (-0.5, -0.2).
         unsigned char pixel[4] = {7, 7, 7, 7};
         glReadPixels(16, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
         return pixel[0] == 7;
     }},
    {"glGetError", GL_TRIANGLES, [] { return glGetError() == GL_NO_ERROR; }},
    {"glGetString", GL_TRIANGLES, [] { return glGetString(GL_VERSION) == nullptr; }},
    {"glGetIntegerv", GL_TRIANGLES,
     [] {
         GLint v[4] = {-7, -7, -7, -7};
         glGetIntegerv(GL_VIEWPORT, v);
         return v[0] == -7 && v[3] == -7;
     }},
    {"glGetFloatv", GL_TRIANGLES,
     [] {
         GLfloat m[16] = {-7, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7};
         glGetFloatv(GL_MODELVIEW_MATRIX, m);
         return unchanged(m, 16);
     }},
    {"glGetTexLevelParameteriv", GL_TRIANGLES,
     [] {
         GLint width = -7;
         glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
         return width == -7;
     }},
    {"glBegin", GL_TRIANGLES, [] { return glBegin(GL_QUADS), true; }},
    {"glNewList", GL_TRIANGLES, [] { return glNewList(9, GL_COMPILE), true; }},
    {"glEnable of lighting", GL_TRIANGLES, [] { return glEnable(GL_LIGHTING), true; }},
    {"glEnable of culling", GL_TRIANGLES, [] { return glEnable(GL_CULL_FACE), true; }},
    {"glEnable of fog", GL_TRIANGLES, [] { return glEnable(GL_FOG), true; }},
    {"glDisable", GL_TRIANGLES, [] { return glDisable(GL_DEPTH_TEST), true; }},
    {"glPushAttrib", GL_TRIANGLES, [] { return glPushAttrib(GL_CURRENT_BIT), true; }},
    {"glPopAttrib", GL_TRIANGLES, [] { return glPopAttrib(), true; }},
    {"glPushClientAttrib", GL_TRIANGLES, [] { return glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT), true; }},
    {"glPopClientAttrib", GL_TRIANGLES, [] { return glPopClientAttrib(), true; }},
    {"glClearColor", GL_TRIANGLES, [] { return glClearColor(1, 0, 0, 1), true; }},
    {"glClear", GL_TRIANGLES, [] { return glClear(GL_COLOR_BUFFER_BIT), true; }},
    {"glViewport", GL_TRIANGLES, [] { return glViewport(0, 0, 8, 8), true; }},
    {"glDepthFunc", GL_TRIANGLES, [] { return glDepthFunc(GL_NEVER), true; }},
    {"glDepthMask", GL_TRIANGLES, [] { return glDepthMask(GL_FALSE), true; }},
    {"glBlendFunc", GL_TRIANGLES, [] { return glBlendFunc(GL_ZERO, GL_ZERO), true; }},
    {"glLineWidth", GL_TRIANGLES, [] { return glLineWidth(3), true; }},
    {"glShadeModel", GL_TRIANGLES, [] { return glShadeModel(GL_SMOOTH), true; }},
    {"glPixelStorei", GL_TRIANGLES, [] { return glPixelStorei(GL_PACK_ALIGNMENT, 1), true; }},
    {"glMatrixMode", GL_TRIANGLES, [] { return glMatrixMode(GL_PROJECTION), true; }},
    {"glLoadIdentity", GL_TRIANGLES, [] { return glLoadIdentity(), true; }},
    {"glMultMatrixd", GL_TRIANGLES,
     [] {
         // Taking effect, this would double the model-view's first three columns and show in the
         // matrix query.
         const GLdouble twice[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
         return glMultMatrixd(twice), true;
     }},
    {"glPushMatrix", GL_TRIANGLES, [] { return glPushMatrix(), true; }},
    {"glPopMatrix", GL_TRIANGLES, [] { return glPopMatrix(), true; }},
    {"glTranslatef", GL_TRIANGLES, [] { return glTranslatef(0.5f, 0, 0), true; }},
    {"glRotatef", GL_TRIANGLES, [] { return glRotatef(90, 0, 0, 1), true; }},
    {"glScalef", GL_TRIANGLES, [] { return glScalef(0.5f, 0.5f, 1), true; }},
    {"glLightfv", GL_TRIANGLES,
     [] {
         const GLfloat red[4] = {1, 0, 0, 1};
         return glLightfv(GL_LIGHT0, GL_DIFFUSE, red), true;
     }},
    {"glLightModelfv", GL_TRIANGLES,
     [] {
         const GLfloat white[4] = {1, 1, 1, 1};
         return glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white), true;
     }},
    {"glLightModeli", GL_TRIANGLES, [] { return glLightModeli(GL_LIGHT_MODEL_AMBIENT, 1), true; }},
    {"glColorMaterial", GL_TRIANGLES, [] { return glColorMaterial(GL_FRONT, GL_EMISSION), true; }},
    {"glFogf", GL_TRIANGLES, [] { return glFogf(GL_FOG_START, 5), true; }},
    {"glFogi", GL_TRIANGLES, [] { return glFogi(GL_FOG_END, 5), true; }},
    {"glFogfv", GL_TRIANGLES,
     [] {
         const GLfloat red[4] = {1, 0, 0, 1};
         return glFogfv(GL_FOG_COLOR, red), true;
     }},
    {"glBindTexture", GL_TRIANGLES, [] { return glBindTexture(GL_TEXTURE_2D, 6), true; }},
    {"glDeleteTextures", GL_TRIANGLES, [] { return glDeleteTextures(1, &kTexture), true; }},
    {"glTexParameteri", GL_TRIANGLES,
     [] { return glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST), true; }},
    {"glTexImage2D", GL_TRIANGLES,
     [] {
         const unsigned char texels[4] = {1, 2, 3, 4};
         return glTexImage2D(GL_TEXTURE_2D, 0, 4, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels), true;
     }},
    {"gluPerspective", GL_TRIANGLES, [] { return gluPerspective(60, 1, 1, 10), true; }},
    {"gluBuild2DMipmaps", GL_TRIANGLES,
     [] {
         const unsigned char texels[4] = {1, 2, 3, 4};
         // The value GLU returns is ignored; the entry is judged by the error read after glEnd,
         // like the others.
         gluBuild2DMipmaps(GL_TEXTURE_2D, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texels);
         return true;
     }},
};

TEST(Gl11BeginEnd, ForbiddenCallsAreInvalidOperationsThatChangeNothing) {
    // Filled when a mode is first met, so entries may be added in any order or with a new mode.
    std::map<GLenum, Observed> reference;
    for (const Forbidden& f : kForbidden) {
        SCOPED_TRACE(f.what);
        bool untouched = false;
        GLenum error = 0;
        if (reference.count(f.mode) == 0) {
            reference[f.mode] = drawAround(f.mode, nullptr, untouched, error);
            ASSERT_EQ(error, static_cast<GLenum>(GL_NO_ERROR));
            int drawn = 0;
            for (std::size_t i = 0; i < reference[f.mode].picture.size(); i += 4) {
                // White gives 255 and the square's 0.6 gives 153, both above 100; the background
                // gives 0.
                drawn += reference[f.mode].picture[i] > 100;
            }
            // Stops the test if the reference is blank, as two empty pictures would compare equal
            // and prove nothing.
            ASSERT_GT(drawn, 20) << "the primitive and the square draw nothing";
        }
        const Observed observed = drawAround(f.mode, f.call, untouched, error);
        EXPECT_EQ(error, static_cast<GLenum>(GL_INVALID_OPERATION));
        EXPECT_TRUE(untouched) << "it filled in what it was given";
        EXPECT_TRUE(observed == reference[f.mode]) << "it changed the state, the picture or the draws";
    }
}

// The calls that specify vertices stay allowed, and take effect.
TEST(Gl11BeginEnd, VertexCallsStayAllowed) {
    OffscreenContext context;
    std::string failure;
    ASSERT_TRUE(createOffscreenContext(kSize, kSize, context, failure)) << failure;
    // Compiled before any glBegin, where glNewList is forbidden. GL_COMPILE only records, so the
    // current colour isn't changed until glCallList.
    glNewList(1, GL_COMPILE);
    glColor4f(0, 1, 0, 1);
    glEndList();
    struct Case {
        const char* what;
        void (*call)();
        GLenum value;
        // Its length sets how many values are compared: four for a colour, three for a normal.
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"glColor4f", [] { glColor4f(1, 0, 0, 1); }, GL_CURRENT_COLOR, {1, 0, 0, 1}},
        {"glNormal3f", [] { glNormal3f(1, 0, 0); }, GL_CURRENT_NORMAL, {1, 0, 0}},
        {"glCallList of current values", [] { glCallList(1); }, GL_CURRENT_COLOR, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set to values no case expects, so a call that did nothing can't pass on what an earlier
        // case left.
        glColor4f(1, 1, 1, 1);
        glNormal3f(0, 0, 1);
        glBegin(GL_TRIANGLES);
        c.call();
        glEnd();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        GLfloat v[4] = {};
        glGetFloatv(c.value, v);
        EXPECT_EQ(std::vector<float>(v, v + c.expected.size()), c.expected);
    }
    // A material given among the vertices lights those that follow it.
    glClear(GL_COLOR_BUFFER_BIT);
    // No light is enabled, so only emission and the default ambient term remain: 0.2 x 0.2 = 0.04,
    // about 10 of 255 in each channel.
    glEnable(GL_LIGHTING);
    const GLfloat blue[4] = {0, 0, 1, 1};
    glBegin(GL_TRIANGLES);
    glMaterialfv(GL_FRONT, GL_EMISSION, blue);
    // With both matrices still identity, this triangle reaches past the window's corners and
    // covers every pixel, the centre included.
    glVertex3f(-1, -1, 0);
    glVertex3f(3, -1, 0);
    glVertex3f(-1, 3, 0);
    glEnd();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::vector<unsigned char> rgba;
    readFramePixels(kSize, kSize, rgba);
    // Four bytes a pixel: (16 x 32 + 16) x 4 = 2112 is the centre's red, and 2114 its blue.
    const std::size_t at = (static_cast<std::size_t>(kSize / 2) * kSize + kSize / 2) * 4;
    // Emission of 1 plus the ambient 0.04 is clamped to 255, while red keeps only the ambient
    // part.
    EXPECT_EQ(rgba[at + 2], 255);
    EXPECT_LT(rgba[at], 100);
    destroyOffscreenContext(context);
}

}  // namespace
