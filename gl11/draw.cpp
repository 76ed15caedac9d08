// The ES 2 side: the shaders, the state a draw needs and the draws
// themselves. Vertices arrive transformed and lit (layer.cpp); the shaders
// only interpolate, texture and fog.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "gl11/state.h"

namespace gl11 {

namespace {

// The values double as attribute locations: buildProgram binds every variant to them and
// startDrawing describes the vertex layout once by them, so switching programs needs no new
// attribute set-up.
enum Attribute : GLuint { kClipAttribute, kFrontAttribute, kBackAttribute, kTexCoordAttribute, kFogAttribute };

// Both colours travel to the fragment stage because only there does gl_FrontFacing tell which side
// is seen.
const char* const kVertexShader = R"(
attribute vec4 clip;
attribute vec4 front;
attribute vec4 back;
attribute vec2 texCoord;
attribute float fogDistance;
varying vec4 vFront;
varying vec4 vBack;
varying vec2 vTexCoord;
varying float vFogDistance;
void main() {
    gl_Position = clip;
    vFront = front;
    vBack = back;
    vTexCoord = texCoord;
    vFogDistance = fogDistance;
}
)";

// The variant's #defines come first.
const char* const kFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
varying vec4 vFront;
varying vec4 vBack;
varying vec2 vTexCoord;
varying float vFogDistance;
uniform sampler2D sampler;
uniform float fogStart;
uniform float fogEnd;
uniform float fogDensity;
uniform vec4 fogColour;
void main() {
#ifdef TWO_SIDED
    vec4 colour = gl_FrontFacing ? vFront : vBack;
#else
    vec4 colour = vFront;
#endif
#ifdef TEXTURED
    colour *= texture2D(sampler, vTexCoord);
#endif
#if FOG == 1
    float f = clamp((fogEnd - vFogDistance) / (fogEnd - fogStart), 0.0, 1.0);
#elif FOG == 2
    float f = clamp(exp(-fogDensity * vFogDistance), 0.0, 1.0);
#elif FOG == 3
    float d = fogDensity * vFogDistance;
    float f = clamp(exp(-d * d), 0.0, 1.0);
#endif
#if FOG != 0
    colour.rgb = mix(fogColour.rgb, colour.rgb, f);
#endif
    gl_FragColor = colour;
}
)";

// Returns 0 with `error` set on failure, the failed shader already deleted. Otherwise the caller
// owns the shader.
GLuint compileShader(GLenum type, const std::string& source, std::string& error) {
    const Es2Functions& es = layer().es;
    const GLuint shader = es.CreateShader(type);
    const GLchar* text = source.c_str();
    es.ShaderSource(shader, 1, &text, nullptr);
    es.CompileShader(shader);
    GLint ok = 0;
    es.GetShaderiv(shader, kEsCompileStatus, &ok);
    if (ok == 0) {
        char log[1024] = {};
        es.GetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string("the layer's ") + (type == kEsVertexShader ? "vertex" : "fragment") +
                " shader did not compile: " + log;
        es.DeleteShader(shader);
        return 0;
    }
    return shader;
}

// The variant number is a set of choices: two flag bits, and the fog mode from kProgramFogShift
// upwards. kProgramTextured | (2 << kProgramFogShift), for example, gives "#define FOG 2" and
// "#define TEXTURED": a textured fragment shader with exponential fog. The vertex shader is the
// same for all variants.
bool buildProgram(std::uint32_t variant, Program& program, std::string& error) {
    const Es2Functions& es = layer().es;
    std::string defines = "#define FOG " + std::to_string(variant >> kProgramFogShift) + "\n";
    if ((variant & kProgramTextured) != 0) defines += "#define TEXTURED\n";
    if ((variant & kProgramTwoSided) != 0) defines += "#define TWO_SIDED\n";
    const GLuint vertex = compileShader(kEsVertexShader, kVertexShader, error);
    if (vertex == 0) return false;
    const GLuint fragment = compileShader(kEsFragmentShader, defines + kFragmentShader, error);
    if (fragment == 0) {
        es.DeleteShader(vertex);
        return false;
    }
    program.es = es.CreateProgram();
    es.AttachShader(program.es, vertex);
    es.AttachShader(program.es, fragment);
    // Locations take effect at the next link, so these calls must come before LinkProgram.
    es.BindAttribLocation(program.es, kClipAttribute, "clip");
    es.BindAttribLocation(program.es, kFrontAttribute, "front");
    es.BindAttribLocation(program.es, kBackAttribute, "back");
    es.BindAttribLocation(program.es, kTexCoordAttribute, "texCoord");
    es.BindAttribLocation(program.es, kFogAttribute, "fogDistance");
    es.LinkProgram(program.es);
    // Shaders still attached are only marked here; ES 2 frees them along with the program.
    // Deleting them before the link status is read spares the failure path that work.
    es.DeleteShader(vertex);
    es.DeleteShader(fragment);
    GLint ok = 0;
    es.GetProgramiv(program.es, kEsLinkStatus, &ok);
    if (ok == 0) {
        char log[1024] = {};
        es.GetProgramInfoLog(program.es, sizeof log, nullptr, log);
        error = std::string("the layer's shaders did not link: ") + log;
        es.DeleteProgram(program.es);
        program.es = 0;
        return false;
    }
    // A uniform the variant does not use has location -1.
    program.sampler = es.GetUniformLocation(program.es, "sampler");
    program.fogStart = es.GetUniformLocation(program.es, "fogStart");
    program.fogEnd = es.GetUniformLocation(program.es, "fogEnd");
    program.fogDensity = es.GetUniformLocation(program.es, "fogDensity");
    program.fogColour = es.GetUniformLocation(program.es, "fogColour");
    // Uniform1i acts on the program in use, hence the UseProgram first. The sampler stays on unit
    // 0, the unit startDrawing makes active, so it need not be set again.
    es.UseProgram(program.es);
    if (program.sampler >= 0) es.Uniform1i(program.sampler, 0);
    return true;
}

void setCapability(GLenum cap, std::uint32_t on) {
    const Es2Functions& es = layer().es;
    if (on != 0) {
        es.Enable(cap);
    } else {
        es.Disable(cap);
    }
}

// Sends what differs from what ES 2 was last told.
void applyDrawState(const DrawState& s) {
    Layer& l = layer();
    const Es2Functions& es = l.es;
    const DrawState& a = l.applied;
    // With no valid record of what ES 2 was told, everything the draw uses is sent.
    const bool all = !l.appliedValid;
    const bool programChanged = all || s.program != a.program;
    const Program& program = l.programs[s.program];
    if (programChanged) es.UseProgram(program.es);
    // Compares all bytes from fogStart to the end of DrawState. A fog member placed before
    // fogStart would escape this test, and its changes would not be sent.
    const bool fogChanged = std::memcmp(&s.fogStart, &a.fogStart,
                                        sizeof(DrawState) - offsetof(DrawState, fogStart)) != 0;
    // Uniform values belong to a program, not to the context. A program coming back into use may
    // hold fog from several draws ago, so a change of program sends them too, even when the fog
    // itself stayed the same.
    if ((s.program >> kProgramFogShift) != 0 && (programChanged || fogChanged)) {
        es.Uniform1f(program.fogStart, s.fogStart);
        es.Uniform1f(program.fogEnd, s.fogEnd);
        es.Uniform1f(program.fogDensity, s.fogDensity);
        es.Uniform4fv(program.fogColour, 1, s.fogColour);
    }
    if ((s.program & kProgramTextured) != 0 && (all || s.esTexture != a.esTexture)) {
        es.BindTexture(GL_TEXTURE_2D, s.esTexture);
    }
    if (all || s.blend != a.blend) setCapability(GL_BLEND, s.blend);
    if (all || s.blendSrc != a.blendSrc || s.blendDst != a.blendDst) es.BlendFunc(s.blendSrc, s.blendDst);
    if (all || s.depthTest != a.depthTest) setCapability(GL_DEPTH_TEST, s.depthTest);
    if (all || s.depthFunc != a.depthFunc) es.DepthFunc(s.depthFunc);
    if (all || s.depthMask != a.depthMask) es.DepthMask(static_cast<GLboolean>(s.depthMask));
    if (all || s.cullFace != a.cullFace) setCapability(GL_CULL_FACE, s.cullFace);
    if (all || s.lineWidth != a.lineWidth) es.LineWidth(s.lineWidth);
    if (all || std::memcmp(s.viewport, a.viewport, sizeof s.viewport) != 0) {
        es.Viewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    }
    // Textures bound outside a draw (uploads) leave ES 2's binding changed.
    DrawState kept = s;
    // An untextured state has no texture name of its own and binds nothing, so the earlier record
    // is carried over. Drawing with a texture, then without, then with the same one again thus
    // binds it once.
    if ((s.program & kProgramTextured) == 0) kept.esTexture = a.esTexture;
    l.applied = kept;
    l.appliedValid = true;
}

// Sampling an incomplete texture gives black in ES 2, whereas OpenGL 1.1 draws as if texturing
// were off. currentDrawState uses this answer to choose the untextured program in that case.
bool textureComplete(const TextureObject& t) {
    if (t.es == 0 || t.levelWidth[0] == 0) return false;
    const bool mipmapped = t.minFilter != GL_NEAREST && t.minFilter != GL_LINEAR;
    if (!mipmapped) return true;
    // Each level must halve the one before, rounding down but never below 1, until 1 x 1. A base
    // of 8 x 2 needs 4 x 1, 2 x 1 and 1 x 1 after it, so the walk succeeds at level 3.
    int w = t.levelWidth[0], h = t.levelHeight[0];
    for (int level = 0;; ++level) {
        // The level bound is tested first, so the size arrays are not read at 16 or beyond.
        if (level >= 16 || t.levelWidth[level] != w || t.levelHeight[level] != h) return false;
        if (w == 1 && h == 1) return true;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
}

// Into the buffer's storage, which only grows: new storage for every draw
// would cost the driver an allocation and fresh pages each time.
void upload(GLenum target, const void* data, std::size_t bytes, std::size_t& storage) {
    const Es2Functions& es = layer().es;
    // `storage` is the caller's record of the buffer's size in bytes. With 1000 recorded, a need
    // of 1500 allocates 3000, and later uploads up to 3000 reuse it. The buffer must already be
    // bound to `target`, as startDrawing leaves both.
    if (bytes > storage) {
        storage = bytes * 2;
        es.BufferData(target, static_cast<GLsizeiptr>(storage), nullptr, kEsDynamicDraw);
    }
    es.BufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

}  // namespace

// Counted in every build (a query per draw costs nothing measurable), told
// in a debug build.
void checkEsError(const char* after) {
    Layer& l = layer();
    // ES 2 may hold several error flags and GetError clears one per call, so it is asked until
    // none is left.
    for (GLenum e = l.es.GetError(); e != GL_NO_ERROR; e = l.es.GetError()) {
        ++l.esErrors;
#ifndef NDEBUG
        std::fprintf(stderr, "gl11: OpenGL ES error 0x%04x after %s\n", e, after);
#else
        (void)after;
#endif
    }
}

// Where kEsErrorsAfterEachDraw is off, an error stays pending in ES 2 until some later
// checkEsError finds it.
void checkEsErrorOfDraw(const char* after) {
    if (kEsErrorsAfterEachDraw) checkEsError(after);
}

// Builds all the variants up front, so no draw has to wait for a compile. On failure the programs
// built so far stay in the layer, where stopDrawing can delete them.
bool startDrawing(std::string& error) {
    Layer& l = layer();
    const Es2Functions& es = l.es;
    for (std::uint32_t variant = 0; variant < kProgramVariants; ++variant) {
        if (!buildProgram(variant, l.programs[variant], error)) return false;
    }
    es.GenBuffers(1, &l.vertexBuffer);
    es.GenBuffers(1, &l.indexBuffer);
    // Both buffers stay bound from here on: upload and the DrawElements call in flushStream name
    // no buffer themselves.
    es.BindBuffer(kEsArrayBuffer, l.vertexBuffer);
    es.BindBuffer(kEsElementArrayBuffer, l.indexBuffer);
    const GLsizei stride = sizeof(StreamVertex);
    const struct {
        GLuint index;
        GLint size;
        std::size_t offset;
    } attributes[] = {{kClipAttribute, 4, offsetof(StreamVertex, clip)},
                      {kFrontAttribute, 4, offsetof(StreamVertex, front)},
                      {kBackAttribute, 4, offsetof(StreamVertex, back)},
                      {kTexCoordAttribute, 2, offsetof(StreamVertex, texCoord)},
                      {kFogAttribute, 1, offsetof(StreamVertex, fogDistance)}};
    // VertexAttribPointer ties each attribute to the array buffer bound at that moment, so the
    // binding above must come first. With a buffer bound, the pointer argument is a byte offset
    // into it.
    for (const auto& a : attributes) {
        es.EnableVertexAttribArray(a.index);
        es.VertexAttribPointer(a.index, a.size, GL_FLOAT, GL_FALSE, stride,
                               reinterpret_cast<const void*>(a.offset));
    }
    es.ActiveTexture(kEsTexture0);
    // Rows of uploaded pixels are taken as tightly packed, with no padding to a multiple of four.
    es.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // buildProgram has left its last program in use and nothing else matches a record, so the
    // first draw must send its whole state.
    l.appliedValid = false;
    checkEsError("setting up the layer");
    return true;
}

// Needs the context still current. The zero tests skip objects that were never made. Only the
// program entries are reset; the buffer and texture names keep their old values, so the layer's
// state must start afresh before it draws again.
void stopDrawing() {
    Layer& l = layer();
    const Es2Functions& es = l.es;
    for (Program& p : l.programs) {
        if (p.es != 0) es.DeleteProgram(p.es);
        p = Program{};
    }
    if (l.vertexBuffer != 0) es.DeleteBuffers(1, &l.vertexBuffer);
    if (l.indexBuffer != 0) es.DeleteBuffers(1, &l.indexBuffer);
    for (auto& named : l.textures) {
        if (named.second.es != 0) es.DeleteTextures(1, &named.second.es);
    }
}

// Reduces the OpenGL 1.1 state to what affects this primitive. Settings without effect get a fixed
// value, so changing them, say the fog colour with fog off, does not split a batch in
// useDrawState.
DrawState currentDrawState(GLenum primitive) {
    const Layer& l = layer();
    const Attribs& a = l.attribs;
    DrawState s;
    // States are compared with memcmp, so padding bytes and unused members must be equal too.
    // Clearing the whole struct ensures that.
    std::memset(&s, 0, sizeof s);
    s.primitive = primitive;
    if (a.texture2D) {
        const auto found = l.textures.find(a.boundTexture);
        if (found != l.textures.end() && textureComplete(found->second)) {
            s.program |= kProgramTextured;
            s.esTexture = found->second.es;
        }
    }
    // Lines have no back face, and unlit vertices need no separate back colour; both use the
    // simpler shader.
    if (primitive == GL_TRIANGLES && a.lighting && a.lightModel.twoSide) s.program |= kProgramTwoSided;
    if (a.fog) {
        // The numbers match the shader's FOG cases: 1 linear, 2 exponential, 3 exponential
        // squared, which also takes any other mode.
        const std::uint32_t mode = a.fogMode == GL_LINEAR ? 1 : (a.fogMode == GL_EXP ? 2 : 3);
        s.program |= mode << kProgramFogShift;
        s.fogStart = a.fogStart;
        s.fogEnd = a.fogEnd;
        s.fogDensity = a.fogDensity;
        std::memcpy(s.fogColour, a.fogColour, sizeof s.fogColour);
    }
    s.blend = a.blend;
    s.blendSrc = a.blendSrc;
    s.blendDst = a.blendDst;
    s.depthTest = a.depthTest;
    s.depthFunc = a.depthFunc;
    s.depthMask = a.depthMask;
    // Culling applies to triangles alone and line width to lines alone. Fixing them for the other
    // primitives avoids needless flushes.
    s.cullFace = primitive == GL_TRIANGLES && a.cullFace;
    s.lineWidth = primitive == GL_LINES ? a.lineWidth : 1.0f;
    std::memcpy(s.viewport, a.viewport, sizeof s.viewport);
    return s;
}

// Batches draws: geometry keeps gathering in the stream for as long as the state stays the same.
void useDrawState(GLenum primitive) {
    Stream& stream = layer().stream;
    const DrawState state = currentDrawState(primitive);
    if (stream.indexCount != 0 && std::memcmp(&state, &stream.state, sizeof state) != 0) {
        // The gathered indices belong to the old state, and flushStream draws with stream.state,
        // so this must happen before the new state is stored.
        flushStream();
    }
    stream.state = state;
}

// Expects useDrawState to have run for the primitive. The caller must fill all `count` vertices
// before appendIndices reads them. The pointer holds only until the next reservation, since
// growing the vector may move it.
StreamVertex* reserveInDrawState(std::size_t count) {
    Stream& stream = layer().stream;
    stream.reservedAt = stream.vertexCount;
    // Grows to twice the need: with room for 120, 100 in use and 30 wanted, the new size is 260.
    // The 30 then start at reservedAt 100.
    if (stream.vertices.size() < stream.vertexCount + count) {
        stream.vertices.resize(2 * (stream.vertexCount + count));
    }
    stream.vertexCount += count;
    return stream.vertices.data() + stream.reservedAt;
}

StreamVertex* reserveVertices(GLenum primitive, std::size_t count) {
    // Comes before the reservation because a flush in it sets the vertex count back to 0.
    useDrawState(primitive);
    return reserveInDrawState(count);
}

namespace {

// A vertex in window coordinates, for sifting the triangles that use it.
struct WindowVertex {
    // In pixels, shifted so that pixel centres fall on whole numbers. Not to be used when inFront
    // is false.
    float x, y;
    bool inFront;  // w > 0: only then is the projected triangle the one drawn
};
// Scratch space kept between calls to save allocations. Entries past the current call's vertices
// are left over from earlier ones, and sharing it means one sift at a time.
std::vector<WindowVertex> windowVertices;

// Whether no whole number lies in [low, high], for a span of less than one
// and within float's whole numbers; a NaN never says so.
constexpr int kFewCentres = 4;

bool holdsNoWholeNumber(float low, float high) {
    // Written as a negated "all is well" so that a NaN, which fails every comparison, ends in
    // false. The size limit also keeps the cast to int in range.
    if (!(high - low < 1.0f && std::fabs(high) < 4.0e6f)) return false;
    // Finds the greatest whole number not above `high`; the cast rounds towards zero, so negatives
    // may need one less. For [2.2, 2.9] it is 2, below 2.2, so none lies inside. For [-0.8, -0.3]
    // the cast gives 0, corrected to -1, and again none does.
    float below = static_cast<float>(static_cast<int>(high));
    if (below > high) below -= 1.0f;
    return below < low;
}

// Plain comparisons: std::fmin and std::fmax are library calls here.
float least(float a, float b, float c) {
    const float ab = a < b ? a : b;
    return ab < c ? ab : c;
}
float greatest(float a, float b, float c) {
    const float ab = a > b ? a : b;
    return ab > c ? ab : c;
}

// std::floor and std::ceil are library calls here.
int floorOf(float v) {
    // The cast rounds towards zero, which is one too high for negative fractions: -1.5 becomes -1,
    // then -2. The value must fit an int.
    const int i = static_cast<int>(v);
    return i - (v < static_cast<float>(i));
}
int ceilingOf(float v) {
    // The mirror case: 1.5 is cast to 1 and raised to 2, while -1.5 is cast to -1 and stays.
    const int i = static_cast<int>(v);
    return i + (v > static_cast<float>(i));
}

// Whether no pixel centre of the box [lowX, highX] x [lowY, highY] (the
// triangle's, margins included) lies inside the triangle or within the
// margin of its edges, for a box of few centres; a larger one, a triangle of
// no area (whose rounding by the driver cannot be foreseen) or a NaN is
// never said to hold none. Each edge's margin is scaled by its length in
// the larger measure |dx| + |dy|, so it is at least the margin as a
// distance.
bool coversNoPixelCentre(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c, float lowX,
                         float highX, float lowY, float highY, float margin) {
    // Must precede the casts to int below, which are undefined for NaN, infinity or values out of
    // range.
    if (!(std::fabs(lowX) < 4.0e6f && std::fabs(highX) < 4.0e6f && std::fabs(lowY) < 4.0e6f &&
          std::fabs(highY) < 4.0e6f)) {
        return false;
    }
    // First and last whole-number centres in each direction. A box [2.3, 4.6] x [0.9, 1.2] gives x
    // from 3 to 4 and y from 1 to 1: two centres, few enough to test one by one.
    const int x0 = ceilingOf(lowX), x1 = floorOf(highX);
    const int y0 = ceilingOf(lowY), y1 = floorOf(highY);
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > kFewCentres) return false;
    // Twice the signed area, positive when a, b, c run counter-clockwise.
    const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (!(area != 0.0f)) return false;
    // Counter-clockwise edges: the inside is to the left of each.
    const WindowVertex& p = a;
    // Swapping b and c turns a clockwise triangle round. For a (0,0), b (0,4), c (4,0) the area is
    // -16, so the order becomes a, c, b.
    const WindowVertex& q = area > 0.0f ? b : c;
    const WindowVertex& r = area > 0.0f ? c : b;
    const float edges[3][4] = {{p.x, p.y, q.x - p.x, q.y - p.y},
                               {q.x, q.y, r.x - q.x, r.y - q.y},
                               {r.x, r.y, p.x - r.x, p.y - r.y}};
    float slack[3];
    // `side` below is a distance times the edge's length, so the margin is scaled likewise. An
    // edge of (3, 4) has length 5 but measure 7: its slack of 7/64 amounts to about 0.022 pixels,
    // a little more than the 1/64 asked for.
    for (int e = 0; e < 3; ++e) slack[e] = margin * (std::fabs(edges[e][2]) + std::fabs(edges[e][3]));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            bool inside = true;
            for (int e = 0; e < 3 && inside; ++e) {
                const float* edge = edges[e];
                // Cross product of the edge with the way from its start to the centre: positive to
                // the left, zero on the line.
                const float side = edge[2] * (static_cast<float>(y) - edge[1]) -
                                   edge[3] * (static_cast<float>(x) - edge[0]);
                inside = side >= -slack[e];
            }
            // A single centre inside, or within the margin, is enough to keep the triangle.
            if (inside) return false;
        }
    }
    return true;
}

}  // namespace

// A triangle with every vertex in front of the eye gives ES 2 no fragment
// when it is clearly turned away (and faces are culled) or when no pixel
// centre lies inside it (its window box holds none, or a small box holds
// none the triangle covers), yet it costs ES 2 its set-up all the same. The
// margins cover the driver's own rounding of the window position, so only
// what surely draws nothing is dropped.
std::size_t keepDrawnTriangles(const StreamVertex* vertices, std::size_t vertexCount,
                               const std::uint32_t* indices, std::size_t count, std::uint32_t* out) {
    // The viewport and culling come from the stream's state, so useDrawState must already have set
    // it for these vertices. Indices count from `vertices`, and `out` needs room for all `count`
    // of them, since every triangle may be kept.
    const DrawState& s = layer().stream.state;
    const float halfWidth = 0.5f * static_cast<float>(s.viewport[2]);
    const float halfHeight = 0.5f * static_cast<float>(s.viewport[3]);
    // Pixel centres lie at whole numbers plus a half: shifted by the half
    // here, the centres are the whole numbers.
    const float centreX = static_cast<float>(s.viewport[0]) + halfWidth - 0.5f;
    // For a 640 x 480 viewport at the origin, centreX is 319.5 and centreY 239.5. The left edge,
    // clip x = -w, lands at -0.5, half a pixel before the first centre at 0.
    const float centreY = static_cast<float>(s.viewport[1]) + halfHeight - 0.5f;
    if (windowVertices.size() < vertexCount) windowVertices.resize(vertexCount);
    WindowVertex* window = windowVertices.data();
    for (std::size_t i = 0; i < vertexCount; ++i) {
        const float* clip = vertices[i].clip;
        window[i].inFront = clip[3] > 0.0f;
        // May be infinite or negative when w is not positive; inFront keeps such results out of
        // the tests.
        const float inverse = 1.0f / clip[3];
        window[i].x = clip[0] * inverse * halfWidth + centreX;
        window[i].y = clip[1] * inverse * halfHeight + centreY;
    }
    constexpr float kMargin = 1.0f / 64.0f;  // pixels
    const bool cull = s.cullFace != 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i + 2 < count; i += 3) {
        const WindowVertex& a = window[indices[i]];
        const WindowVertex& b = window[indices[i + 1]];
        const WindowVertex& c = window[indices[i + 2]];
        // With a vertex at or behind the eye the projected corners do not bound what is drawn, so
        // the triangle is kept untested and ES 2 clips it.
        if (a.inFront && b.inFront && c.inFront) {
            if (cull) {
                // p - q is twice the signed area. The margin is relative: p = 100, q = 101 gives
                // -1, beyond -0.0201, and is dropped; q = 100.01 gives -0.01, within about -0.02,
                // and is kept.
                const float p = (b.x - a.x) * (c.y - a.y), q = (c.x - a.x) * (b.y - a.y);
                // Counter-clockwise is the front; a margin for rounding.
                if (p - q < -1e-4f * (std::fabs(p) + std::fabs(q))) continue;
            }
            // The tests run from cheap to costly: x span, y span, then the centres one by one.
            const float lowX = least(a.x, b.x, c.x) - kMargin;
            const float highX = greatest(a.x, b.x, c.x) + kMargin;
            if (holdsNoWholeNumber(lowX, highX)) continue;
            const float lowY = least(a.y, b.y, c.y) - kMargin;
            const float highY = greatest(a.y, b.y, c.y) + kMargin;
            if (holdsNoWholeNumber(lowY, highY)) continue;
            if (coversNoPixelCentre(a, b, c, lowX, highX, lowY, highY, kMargin)) continue;
        }
        out[kept++] = indices[i];
        out[kept++] = indices[i + 1];
        out[kept++] = indices[i + 2];
    }
    return kept;
}

// Indices count from the first vertex of the latest reservation, whose vertices must be filled in
// by now because triangles are sifted here.
void appendIndices(const std::uint32_t* indices, std::size_t count) {
    Stream& stream = layer().stream;
    // Makes room for the full count, as the sift writes straight into the stream and may drop
    // nothing.
    if (stream.indices.size() < stream.indexCount + count) {
        stream.indices.resize(2 * (stream.indexCount + count));
    }
    const std::uint32_t base = static_cast<std::uint32_t>(stream.reservedAt);
    std::uint32_t* out = stream.indices.data() + stream.indexCount;
    std::size_t kept = count;
    if (stream.state.primitive == GL_TRIANGLES) {
        // The sift sees only the latest reservation and its local indices; the base is added
        // afterwards, to the survivors alone. With reservedAt 100, a kept triangle 0, 1, 2 becomes
        // 100, 101, 102.
        kept = keepDrawnTriangles(stream.vertices.data() + base, stream.vertexCount - base, indices, count, out);
        for (std::size_t i = 0; i < kept; ++i) out[i] += base;
    } else {
        for (std::size_t i = 0; i < count; ++i) out[i] = base + indices[i];
    }
    // When every triangle is dropped this adds nothing, and the unused vertices simply stay in the
    // stream until the next flush.
    stream.indexCount += kept;
}

// Differs from appendIndices in sifting nothing: triangles that draw nothing are the caller's to
// leave out.
void appendKeptIndices(const std::uint32_t* indices, std::size_t count) {
    Stream& stream = layer().stream;
    if (stream.indices.size() < stream.indexCount + count) {
        stream.indices.resize(2 * (stream.indexCount + count));
    }
    const std::uint32_t base = static_cast<std::uint32_t>(stream.reservedAt);
    std::uint32_t* out = stream.indices.data() + stream.indexCount;
    for (std::size_t i = 0; i < count; ++i) out[i] = base + indices[i];
    stream.indexCount += count;
}

// Sends the gathered batch as one draw. Afterwards vertex numbering starts again at 0, so a
// reservation made before a flush must not be given indices after it.
void flushStream() {
    Layer& l = layer();
    Stream& stream = l.stream;
    if (stream.indexCount == 0) {
        // Vertices that no index uses are dropped, or they would take up room in the next batch.
        stream.vertexCount = 0;
        return;
    }
    const Es2Functions& es = l.es;
    applyDrawState(stream.state);
    upload(kEsArrayBuffer, stream.vertices.data(), stream.vertexCount * sizeof(StreamVertex),
           l.vertexBufferBytes);
    upload(kEsElementArrayBuffer, stream.indices.data(), stream.indexCount * sizeof(std::uint32_t),
           l.indexBufferBytes);
    // The null pointer means offset 0 in the bound index buffer. Indices of 32 bits are an
    // extension in ES 2, so the context must offer it.
    es.DrawElements(stream.state.primitive, static_cast<GLsizei>(stream.indexCount), GL_UNSIGNED_INT,
                    nullptr);
    // Only the counts go back to zero; the vectors keep their storage for the next batch.
    stream.vertexCount = 0;
    stream.indexCount = 0;
    ++l.draws;
    checkEsErrorOfDraw("a draw");
}

}  // namespace gl11
