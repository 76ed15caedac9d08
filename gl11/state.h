// The layer's record of OpenGL 1.1 state, kept on the CPU, and the stream of
// transformed, lit vertices waiting to be drawn by OpenGL ES 2.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "gl11/es2.h"
#include "gl11/fixed_function.h"

namespace gl11 {

constexpr int kMaxLights = 8;
// The depths OpenGL 1.1 requires at least.
constexpr int kModelviewStackDepth = 32;
constexpr int kProjectionStackDepth = 2;
constexpr int kTextureStackDepth = 2;
constexpr int kAttribStackDepth = 16;
constexpr int kClientAttribStackDepth = 16;

// What glPushAttrib saves, grouped as its bits group it.
struct Attribs {
    Attribs() {
        for (int c = 0; c < 3; ++c) lights[0].diffuse[c] = lights[0].specular[c] = 1.0f;
    }
    // GL_CURRENT_BIT
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float normal[3] = {0.0f, 0.0f, 1.0f};
    float texCoord[2] = {0.0f, 0.0f};
    // GL_LIGHTING_BIT
    bool lighting = false;
    bool lightEnabled[kMaxLights] = {};
    bool colorMaterial = false;
    GLenum colorMaterialFace = GL_FRONT_AND_BACK;
    GLenum colorMaterialMode = GL_AMBIENT_AND_DIFFUSE;
    GLenum shadeModel = GL_SMOOTH;
    Material material[2];  // front, back
    LightModel lightModel;
    Light lights[kMaxLights];
    // GL_FOG_BIT
    bool fog = false;
    GLenum fogMode = GL_EXP;
    float fogDensity = 1.0f;
    float fogStart = 0.0f;
    float fogEnd = 1.0f;
    float fogColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // GL_DEPTH_BUFFER_BIT
    bool depthTest = false;
    GLenum depthFunc = GL_LESS;
    bool depthMask = true;
    // GL_COLOR_BUFFER_BIT
    bool blend = false;
    GLenum blendSrc = GL_ONE;
    GLenum blendDst = GL_ZERO;
    float clearColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // GL_POLYGON_BIT
    bool cullFace = false;
    // GL_LINE_BIT
    float lineWidth = 1.0f;
    // GL_TEXTURE_BIT
    bool texture2D = false;
    GLuint boundTexture = 0;
    // GL_VIEWPORT_BIT
    GLint viewport[4] = {0, 0, 0, 0};
    // GL_TRANSFORM_BIT
    GLenum matrixMode = GL_MODELVIEW;
    bool normalize = false;
};

struct PixelStore {
    GLint unpackAlignment = 4;
    GLint unpackRowLength = 0;
    GLint unpackSkipRows = 0;
    GLint unpackSkipPixels = 0;
    GLint unpackSwapBytes = 0;
    GLint packAlignment = 4;
    GLint packRowLength = 0;
    GLint packSkipRows = 0;
    GLint packSkipPixels = 0;
    GLint packSwapBytes = 0;
};

struct MatrixStack {
    explicit MatrixStack(int depth) : matrices(1, identityMatrix()), maxDepth(depth) {}
    std::vector<Matrix> matrices;  // the current one last
    int maxDepth;
};

// A texture name's object: its ES 2 texture and the sizes of its levels.
struct TextureObject {
    GLuint es = 0;
    GLint minFilter = GL_NEAREST_MIPMAP_LINEAR;
    int levelWidth[16] = {};
    int levelHeight[16] = {};
};

// One vertex of a display list, each attribute either recorded in the list
// or left to whatever is current when the list is called.
struct ListVertex {
    float position[3];
    float normal[3];
    float texCoord[2];
    float colour[4];
    std::uint32_t recorded;  // kRecorded... bits
    bool operator==(const ListVertex& other) const;
};
constexpr std::uint32_t kRecordedNormal = 1;
constexpr std::uint32_t kRecordedTexCoord = 2;
constexpr std::uint32_t kRecordedColour = 4;

// A run of indices of one primitive class, in recorded order.
struct ListRun {
    GLenum primitive;  // GL_TRIANGLES or GL_LINES
    std::vector<std::uint32_t> indices;
};

// A compiled list: its unique vertices and the runs that index them, plus
// the current values it leaves behind.
struct DisplayList {
    std::vector<ListVertex> vertices;
    std::vector<ListRun> runs;
    std::uint32_t setsCurrent = 0;  // kRecorded... bits of what it leaves
    float finalNormal[3] = {};
    float finalTexCoord[2] = {};
    float finalColour[4] = {};
};

// A vertex as the ES 2 shaders take it: clip position, front and back
// colour, texture coordinates and the fog distance.
struct StreamVertex {
    float clip[4];
    float front[4];
    float back[4];
    float texCoord[2];
    float fogDistance;
};

// The ES 2 state a draw depends on. Every field is four bytes, so two
// records compare by memcmp.
struct DrawState {
    std::uint32_t primitive;
    std::uint32_t program;  // kProgram... bits
    std::uint32_t esTexture;
    std::uint32_t blend, blendSrc, blendDst;
    std::uint32_t depthTest, depthFunc, depthMask;
    std::uint32_t cullFace;
    float lineWidth;
    std::int32_t viewport[4];
    float fogStart, fogEnd, fogDensity;
    float fogColour[4];
};
constexpr std::uint32_t kProgramTextured = 1;
constexpr std::uint32_t kProgramTwoSided = 2;
constexpr std::uint32_t kProgramFogShift = 2;  // 0 none, 1 linear, 2 exp, 3 exp2
constexpr int kProgramVariants = 16;

struct Program {
    GLuint es = 0;
    GLint sampler = -1, fogStart = -1, fogEnd = -1, fogDensity = -1, fogColour = -1;
};

// The vertices and indices drawn by one ES 2 draw, all in one DrawState.
// The arrays only grow; the counts say how much of them is in use, so a
// frame's vertices are written in place, never zero-filled or moved.
struct Stream {
    DrawState state{};
    std::vector<StreamVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::size_t vertexCount = 0;
    std::size_t indexCount = 0;
    std::size_t reservedAt = 0;  // the first of the vertices last reserved
};

struct Layer {
    bool attached = false;
    Es2Functions es;
    GLenum error = GL_NO_ERROR;

    Attribs attribs;
    std::vector<Attribs> attribStack;
    PixelStore pixelStore;
    std::vector<PixelStore> clientAttribStack;
    MatrixStack modelview{kModelviewStackDepth};
    MatrixStack projection{kProjectionStackDepth};
    MatrixStack texture{kTextureStackDepth};

    // Derived from the matrices and lamps, remade when they change.
    bool normalMatrixDirty = true;
    NormalMatrix normalMatrix{};

    // Between glBegin and glEnd.
    bool inBegin = false;
    GLenum beginMode = 0;
    std::size_t primitiveStart = 0;  // its first vertex in the stream

    // Between glNewList and glEndList.
    bool compiling = false;
    GLuint compilingName = 0;
    DisplayList compiled;
    std::vector<std::uint32_t> compiledPrimitive;  // the current glBegin's vertex numbers
    std::map<GLuint, DisplayList> lists;

    std::map<GLuint, TextureObject> textures;
    int proxyWidth = 0, proxyHeight = 0;
    GLint maxTextureSize = 0;

    Stream stream;
    // What ES 2 was last told, so a draw sends only what changed.
    DrawState applied{};
    bool appliedValid = false;
    Program programs[kProgramVariants];
    GLuint vertexBuffer = 0, indexBuffer = 0;
    std::size_t vertexBufferBytes = 0, indexBufferBytes = 0;  // their storage
    unsigned long long draws = 0;
    // Whether this frame's work so far has gone to the rasteriser ahead of
    // its list replays (reset by every clear of the colour buffer).
    bool handedOver = false;
    unsigned long long esErrors = 0;
    std::vector<char> versionText;
};

Layer& layer();
void setError(GLenum error);
// Reports a use the layer does not provide: an OpenGL error, and in a debug
// build a message naming it.
void unsupported(GLenum error, const char* what);

// Drawing (draw.cpp).
bool startDrawing(std::string& error);
void stopDrawing();
DrawState currentDrawState(GLenum primitive);
// Room for `count` vertices of the primitive class, which the caller fills
// before it gives their indices to appendIndices.
StreamVertex* reserveVertices(GLenum primitive, std::size_t count);
// reserveVertices in two steps: the draw state of the primitive class (the
// stream drawn first if it was in another), then room in that state.
void useDrawState(GLenum primitive);
StreamVertex* reserveInDrawState(std::size_t count);
// Indices of the vertices last reserved, numbered from 0 for the first.
void appendIndices(const std::uint32_t* indices, std::size_t count);
// The triangles of `indices` (into `vertices`, clip positions filled) that
// can draw anything in the stream's state, into `out`; gives how many
// indices it kept.
std::size_t keepDrawnTriangles(const StreamVertex* vertices, std::size_t vertexCount,
                               const std::uint32_t* indices, std::size_t count, std::uint32_t* out);
// Indices already sifted by keepDrawnTriangles.
void appendKeptIndices(const std::uint32_t* indices, std::size_t count);
// Draws what the stream holds.
void flushStream();
void checkEsError(const char* after);
// checkEsError after a draw or a clear, or later (kEsErrorsAfterEachDraw).
void checkEsErrorOfDraw(const char* after);

}  // namespace gl11
