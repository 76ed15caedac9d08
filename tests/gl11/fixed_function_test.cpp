// The layer's matrices, lighting and fog against OpenGL 1.1's equations,
// worked out by hand for each case.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "gl11/fixed_function.h"

namespace {

using gl11::Light;
using gl11::LightModel;
using gl11::Material;

struct Vec {
    float x, y, z;
};

// The current model-view matrix applied to a point.
Vec throughModelview(Vec p) {
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // A w of 1 makes this a point, so the matrix's translation applies to it.
    const float in[4] = {p.x, p.y, p.z, 1.0f};
    float out[4];
    gl11::Matrix matrix;
    std::copy(m, m + 16, matrix.m);
    gl11::transformPoint(matrix, in, out);
    // The matrices in the table below keep w at 1; the division matters only for a projective one.
    return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

// The commands run on an identity model-view matrix, and expected is where they must carry the
// point in. A plain function pointer suffices because the lambdas capture nothing.
struct MatrixCase {
    const char* name;
    void (*commands)();
    Vec in, expected;
};

// Positive angles turn anticlockwise seen from the axis's tip. The long axis shows that an axis's
// length must not matter, and 120 degrees about (1, 1, 1) moves the axes round in a cycle: x to y,
// y to z, z to x.
const MatrixCase kMatrixCases[] = {
    {"translate", [] { glTranslatef(1, 2, 3); }, {1, 1, 1}, {2, 3, 4}},
    {"scale", [] { glScalef(2, 3, 4); }, {1, 1, 1}, {2, 3, 4}},
    {"rotate about z", [] { glRotatef(90, 0, 0, 1); }, {1, 0, 0}, {0, 1, 0}},
    {"rotate about a long axis", [] { glRotatef(90, 0, 0, 5); }, {1, 0, 0}, {0, 1, 0}},
    {"rotate about x", [] { glRotatef(90, 1, 0, 0); }, {0, 1, 0}, {0, 0, 1}},
    {"rotate backwards about y", [] { glRotatef(-90, 0, 1, 0); }, {1, 0, 0}, {0, 0, 1}},
    {"rotate about a diagonal", [] { glRotatef(120, 1, 1, 1); }, {1, 0, 0}, {0, 1, 0}},
    // The last command given is applied to the vertex first.
    {"translate then rotate", [] { glTranslatef(1, 0, 0); glRotatef(90, 0, 0, 1); }, {1, 0, 0}, {1, 1, 0}},
    {"rotate then translate", [] { glRotatef(90, 0, 0, 1); glTranslatef(1, 0, 0); }, {1, 0, 0}, {0, 2, 0}},
    {"multiply", [] {
         // Column by column, as OpenGL stores matrices: a quarter turn about z, with the
         // translation (5, 6, 7) in the last four. The point (1, 0, 0) turns to (0, 1, 0) and then
         // moves to (5, 7, 7).
         const GLdouble m[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
         glMultMatrixd(m);
     }, {1, 0, 0}, {5, 7, 7}},
    {"push, change, pop", [] { glTranslatef(1, 0, 0); glPushMatrix(); glScalef(9, 9, 9); glPopMatrix(); },
     {0, 0, 0}, {1, 0, 0}},
};

TEST(Gl11Matrices, CommandsMultiplyAsGl11Defines) {
    for (const MatrixCase& c : kMatrixCases) {
        SCOPED_TRACE(c.name);
        glMatrixMode(GL_MODELVIEW);
        // Commands multiply onto the current matrix, so without this reset each case would carry
        // on from the one before.
        glLoadIdentity();
        c.commands();
        const Vec out = throughModelview(c.in);
        EXPECT_NEAR(out.x, c.expected.x, 1e-6);
        EXPECT_NEAR(out.y, c.expected.y, 1e-6);
        EXPECT_NEAR(out.z, c.expected.z, 1e-6);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// One matrix mode, the query that reads its stack's depth, and the depth at which a push must be
// refused.
struct StackCase {
    GLenum mode;
    GLenum depthName;
    int maxDepth;
};

TEST(Gl11Matrices, StacksHoldTheirDepthAndRefuseBeyondIt) {
    const StackCase cases[] = {{GL_MODELVIEW, GL_MODELVIEW_STACK_DEPTH, 32},
                               {GL_PROJECTION, GL_PROJECTION_STACK_DEPTH, 2},
                               {GL_TEXTURE, GL_TEXTURE_STACK_DEPTH, 2}};
    for (const StackCase& c : cases) {
        SCOPED_TRACE(c.maxDepth);
        glMatrixMode(c.mode);
        glLoadIdentity();
        // A stack starts with one matrix on it, so the loop runs from 1: 31 pushes fill the
        // model-view stack of 32, and one push fills a stack of 2.
        for (int i = 1; i < c.maxDepth; ++i) glPushMatrix();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        GLint depth = 0;
        glGetIntegerv(c.depthName, &depth);
        EXPECT_EQ(depth, c.maxDepth);
        glPushMatrix();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_STACK_OVERFLOW));
        // A refused push must leave the stack as it was, not only raise the error.
        glGetIntegerv(c.depthName, &depth);
        EXPECT_EQ(depth, c.maxDepth);
        // As many pops as there were successful pushes bring the stack back to its single matrix,
        // which the next pop must refuse to remove.
        for (int i = 1; i < c.maxDepth; ++i) glPopMatrix();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        glPopMatrix();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_STACK_UNDERFLOW));
    }
    // The matrix mode is global state that outlives the test, so it is put back to OpenGL's
    // initial one.
    glMatrixMode(GL_MODELVIEW);
}

TEST(Gl11Matrices, NormalsFollowTheInverseTranspose) {
    // Under a stretch along x a 45-degree surface's normal tilts towards y.
    const gl11::NormalMatrix n = gl11::normalMatrixOf(gl11::scalingMatrix(2, 1, 1));
    const float in[3] = {1, 1, 0};
    float out[3];
    gl11::transformNormal(n, in, out);
    // The inverse transpose of a stretch by (2, 1, 1) scales by (0.5, 1, 1), so (1, 1, 0) becomes
    // (0.5, 1, 0). The result is expected as it comes, not brought back to unit length.
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 1.0f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
}

// One vertex to light: eye is its position in eye coordinates, where the viewer sits at the
// origin, and normal has unit length. The expected colour is RGBA after clamping, so two lamps of
// 0.8 each give 1, not 1.6.
struct LightingCase {
    const char* name;
    Material material;
    LightModel model;
    std::vector<Light> lights;
    Vec eye, normal;
    float expected[4];
};

// The ambient reflectance is fixed at 0.2 and the three colour channels are equal. Alpha keeps
// Material's default, which the cases expect to come out as 1.
Material dull(float diffuse, float specular, float shininess) {
    Material m;
    for (int c = 0; c < 3; ++c) {
        m.ambient[c] = 0.2f;
        m.diffuse[c] = diffuse;
        m.specular[c] = specular;
        m.emission[c] = 0.0f;
    }
    m.shininess = shininess;
    return m;
}

// Removes the global ambient light so that only emission and the lamps count. The "global ambient"
// case keeps the default model instead and expects 0.04 from the material's 0.2.
LightModel noAmbient() {
    LightModel model;
    for (int c = 0; c < 3; ++c) model.ambient[c] = 0.0f;
    return model;
}

// With w = 1 the lamp stands at (x, y, z); with w = 0 that is a direction and distance plays no
// part. Its ambient 0.5 times the material's 0.2 is the 0.1 left when the lamp is behind the
// surface.
Light lamp(float x, float y, float z, float w) {
    Light l;
    for (int c = 0; c < 3; ++c) {
        l.ambient[c] = 0.5f;
        l.diffuse[c] = 1.0f;
        l.specular[c] = 1.0f;
    }
    l.position[0] = x;
    l.position[1] = y;
    l.position[2] = z;
    l.position[3] = w;
    return l;
}

// The lamp's light is divided by constant + linear * d + quadratic * d * d. At distance 2, (1, 1,
// 0) divides 0.8 by 3, and (1, 0, 0.25) divides it by 2.
Light with(Light l, float constant, float linear, float quadratic) {
    l.constantAttenuation = constant;
    l.linearAttenuation = linear;
    l.quadraticAttenuation = quadratic;
    return l;
}

// Aims the lamp straight down, with the cutoff in degrees from that axis. From (0, 2, 0) the
// origin lies on the axis, where the cosine is 1 and the exponent changes nothing; (5, 0, 0) lies
// about 68 degrees off it, outside a cutoff of 30.
Light spot(Light l, float cutoff, float exponent) {
    l.spotDirection[0] = 0;
    l.spotDirection[1] = -1;
    l.spotDirection[2] = 0;
    l.spotCutoff = cutoff;
    l.spotExponent = exponent;
    return l;
}

// Each channel differs, so a mix-up between them would show. The alpha of 0.4 is set on the
// diffuse colour because the lit vertex takes its alpha from there.
Material emissive() {
    Material m = dull(0.5f, 0.0f, 0.0f);
    m.emission[0] = 0.1f;
    m.emission[1] = 0.2f;
    m.emission[2] = 0.3f;
    m.diffuse[3] = 0.4f;
    return m;
}

// Makes the half vector use the direction from the vertex to the eye instead of a fixed (0, 0, 1).
LightModel localViewer() {
    LightModel model = noAmbient();
    model.localViewer = true;
    return model;
}

// Ambient goes to zero as well, or the lamp would add 0.1 to each channel. With a shininess of 1
// the result is n.h itself, which is what the two viewer cases compare.
Material specularOnly() {
    Material m = dull(0.0f, 1.0f, 1.0f);
    for (int c = 0; c < 3; ++c) m.ambient[c] = 0.0f;
    return m;
}

// Above the vertex at the origin, facing up: n.L = 1, the half vector is
// (0, 1, 1) / sqrt 2, so n.h^2 = 0.5; diffuse 0.5 + specular 0.4 * 0.5 plus
// ambient 0.2 * 0.5 make 0.8.
const LightingCase kLightingCases[] = {
    {"emission and the diffuse alpha alone", emissive(), noAmbient(), {}, {0, 0, 0}, {0, 1, 0},
     {0.1f, 0.2f, 0.3f, 0.4f}},
    {"global ambient", dull(0.5f, 0, 0), LightModel{}, {}, {0, 0, 0}, {0, 1, 0}, {0.04f, 0.04f, 0.04f, 1}},
    {"lamp straight above", dull(0.5f, 0.4f, 2), noAmbient(), {lamp(0, 2, 0, 1)}, {0, 0, 0}, {0, 1, 0},
     {0.8f, 0.8f, 0.8f, 1}},
    {"constant attenuation", dull(0.5f, 0.4f, 2), noAmbient(), {with(lamp(0, 2, 0, 1), 2, 0, 0)},
     {0, 0, 0}, {0, 1, 0}, {0.4f, 0.4f, 0.4f, 1}},
    {"linear attenuation over distance 2", dull(0.5f, 0.4f, 2), noAmbient(),
     {with(lamp(0, 2, 0, 1), 1, 1, 0)}, {0, 0, 0}, {0, 1, 0}, {0.8f / 3, 0.8f / 3, 0.8f / 3, 1}},
    {"quadratic attenuation over distance 2", dull(0.5f, 0.4f, 2), noAmbient(),
     {with(lamp(0, 2, 0, 1), 1, 0, 0.25f)}, {0, 0, 0}, {0, 1, 0}, {0.4f, 0.4f, 0.4f, 1}},
    {"directional lamp ignores attenuation", dull(0.5f, 0.4f, 2), noAmbient(),
     {with(lamp(0, 1, 0, 0), 2, 0, 0)}, {0, 0, 0}, {0, 1, 0}, {0.8f, 0.8f, 0.8f, 1}},
    {"lamp behind the surface: its ambient only, no specular", dull(0.5f, 0.4f, 2), noAmbient(),
     {lamp(0, -2, 0, 1)}, {0, 0, 0}, {0, 1, 0}, {0.1f, 0.1f, 0.1f, 1}},
    {"two lamps add and clamp", dull(0.5f, 0.4f, 2), noAmbient(), {lamp(0, 2, 0, 1), lamp(0, 2, 0, 1)},
     {0, 0, 0}, {0, 1, 0}, {1, 1, 1, 1}},
    {"inside a spot cone of 30 degrees", dull(0.5f, 0.4f, 2), noAmbient(), {spot(lamp(0, 2, 0, 1), 30, 2)},
     {0, 0, 0}, {0, 1, 0}, {0.8f, 0.8f, 0.8f, 1}},
    {"outside the cone: nothing of the lamp", dull(0.5f, 0.4f, 2), noAmbient(),
     {spot(lamp(0, 2, 0, 1), 30, 2)}, {5, 0, 0}, {0, 1, 0}, {0, 0, 0, 1}},
    // Vertex (1, 0, -1) facing the eye, lamp straight in front of it: the
    // infinite viewer's half vector is the normal, the local viewer's is
    // halfway to (-1, 0, 1) / sqrt 2, n.h = cos 22.5 degrees.
    {"infinite viewer", specularOnly(), noAmbient(), {lamp(1, 0, 0, 1)}, {1, 0, -1}, {0, 0, 1},
     {1, 1, 1, 1}},
    {"local viewer", specularOnly(), localViewer(), {lamp(1, 0, 0, 1)}, {1, 0, -1}, {0, 0, 1},
     {0.9238795f, 0.9238795f, 0.9238795f, 1}},
};

TEST(Gl11Lighting, VertexColoursFollowTheGl11Equation) {
    for (const LightingCase& c : kLightingCases) {
        SCOPED_TRACE(c.name);
        // lightVertex takes an array of pointers; these point into the case's own vector, which
        // outlives the call. A case without lamps passes a count of 0.
        std::vector<const Light*> lights;
        for (const Light& l : c.lights) lights.push_back(&l);
        const float eye[3] = {c.eye.x, c.eye.y, c.eye.z};
        const float normal[3] = {c.normal.x, c.normal.y, c.normal.z};
        float colour[4];
        gl11::lightVertex(c.material, c.model, lights.data(), static_cast<int>(lights.size()), eye,
                          normal, colour);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(colour[i], c.expected[i], 1e-6) << "channel " << i;
    }
}

// The factor is (end - distance) / (end - start), held between 0 and 1, where 1 means no fog. From
// 5 to 15, distance 12.5 gives 2.5 / 10 = 0.25, and distance 2 gives 1.3, clamped to 1.
TEST(Gl11Fog, LinearFactorRunsFromStartToEndAndClamps) {
    const struct {
        float start, end, distance, expected;
    } cases[] = {{0, 20, 0, 1}, {0, 20, 10, 0.5f}, {0, 20, 20, 0}, {0, 20, 30, 0},
                 {5, 15, 2, 1}, {5, 15, 12.5f, 0.25f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(gl11::linearFogFactor(c.start, c.end, c.distance), c.expected)
            << "start " << c.start << ", end " << c.end << ", distance " << c.distance;
    }
}

}  // namespace
