// The OpenGL 1.1 entry points: state kept on the CPU, vertices transformed
// and lit here as OpenGL 1.1 defines it, then handed to the stream that
// ES 2 draws (draw.cpp).
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "gl11/context.h"
#include "gl11/state.h"

namespace gl11 {

namespace {

// The single instance that the gl* entry points and the helpers below share. Nothing here takes a
// lock, so calls have to come from one thread at a time. Helpers such as capability, materialFaces
// and enabledLights hand out pointers into its attribs.
Layer theLayer;

// Attribute groups beyond those the header names.
constexpr GLbitfield kLineBit = 0x00000004;
// These two carry the values of OpenGL 1.1's GL_LINE_BIT and GL_POLYGON_BIT, so a mask that a
// program gives to glPushAttrib matches them in restoreAttribs.
constexpr GLbitfield kPolygonBit = 0x00000008;

// Puts the state back to its starting values without any ES call: ES names are dropped here, not
// deleted. attachContext runs it before anything else touches the new context, detachContext after
// the drawing objects are stopped. It leaves l.attached alone; those two callers set it.
void resetState(int width, int height) {
    Layer& l = theLayer;
    l.error = GL_NO_ERROR;
    l.attribs = Attribs{};
    // The first viewport covers the whole window, from the origin that Attribs{} gives, until
    // glViewport says otherwise.
    l.attribs.viewport[2] = width;
    l.attribs.viewport[3] = height;
    l.attribStack.clear();
    l.pixelStore = PixelStore{};
    l.clientAttribStack.clear();
    l.modelview = MatrixStack(kModelviewStackDepth);
    l.projection = MatrixStack(kProjectionStackDepth);
    l.texture = MatrixStack(kTextureStackDepth);
    // The cached normal matrix belongs to the old model-view stack, so it must be worked out again
    // before the first lit vertex.
    l.normalMatrixDirty = true;
    l.inBegin = false;
    l.primitiveStart = 0;
    l.compiling = false;
    l.compiled = DisplayList{};
    l.lists.clear();
    l.textures.clear();
    l.stream = Stream{};
    // What was last sent to ES says nothing about a new context, so the record of it may not be
    // used to skip state changes.
    l.appliedValid = false;
    l.draws = 0;
    l.esErrors = 0;
    l.vertexBufferBytes = l.indexBufferBytes = 0;
    l.vertexBuffer = l.indexBuffer = 0;
    for (Program& p : l.programs) p = Program{};
}

// The stack that the matrix commands act on. glMatrixMode accepts three modes and refuses others,
// so the default case stands for GL_MODELVIEW. Callers use matrices.back() unchecked, which relies
// on glPopMatrix never taking the last matrix.
MatrixStack& currentStack() {
    Layer& l = theLayer;
    switch (l.attribs.matrixMode) {
        case GL_PROJECTION: return l.projection;
        case GL_TEXTURE: return l.texture;
        default: return l.modelview;
    }
}

// Between glBegin and glEnd OpenGL allows only the calls that specify
// vertices; any other is an error that changes nothing. A flush or a read
// there would take the primitive's first vertices from it.
bool refuseInBegin() {
    // Outside a primitive this changes nothing and lets the caller go on. Inside one it records
    // the error and returns true, and the caller must return at once without touching any state.
    if (!theLayer.inBegin) return false;
    setError(GL_INVALID_OPERATION);
    return true;
}

// Commands that OpenGL forbids between glBegin and glEnd, and that the
// layer does not record into display lists.
bool refuseInBeginOrList(const char* what) {
    // The order matters for the error message alone: between glBegin and glEnd the plain OpenGL
    // error is enough, whereas a call while a list is compiled is valid OpenGL that the layer does
    // not offer, so it goes through unsupported, which names it.
    Layer& l = theLayer;
    if (refuseInBegin()) return true;
    if (l.compiling) {
        unsupported(GL_INVALID_OPERATION, what);
        return true;
    }
    return false;
}

// Multiplies on the right, so the newest matrix reaches a vertex first: after glTranslatef and
// then glRotatef, a vertex is rotated and the result is moved. The checks for glMultMatrixd,
// glTranslatef, glRotatef and glScalef are made here, which is why those functions make none
// themselves.
void changeMatrix(const Matrix& by) {
    if (refuseInBeginOrList("a matrix command inside a display list")) return;
    MatrixStack& stack = currentStack();
    stack.matrices.back() = multiply(stack.matrices.back(), by);
    // Marked whichever stack changed. For a projection or texture matrix this costs one needless
    // recomputation at most; missing a model-view change would light vertices with stale normals.
    theLayer.normalMatrixDirty = true;
}

// Worked out on demand and kept until a matrix command marks it dirty, so many vertices under one
// model-view matrix share one inversion, and a run of glTranslatef and glRotatef calls costs none
// until a lit vertex asks. Code that changes the top of the model-view stack must set
// normalMatrixDirty.
const NormalMatrix& normalMatrix() {
    Layer& l = theLayer;
    if (l.normalMatrixDirty) {
        l.normalMatrix = normalMatrixOf(l.modelview.matrices.back());
        l.normalMatrixDirty = false;
    }
    return l.normalMatrix;
}

// Copies exactly four floats, so both sides must have four: callers pass RGBA colours or the
// arrays of a material, light or light model.
void copy4(float* to, const float* from) { std::memcpy(to, from, 4 * sizeof(float)); }

// A NaN fails both comparisons and comes back unchanged.
float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// GL_COLOR_MATERIAL: the current colour becomes the tracked material colour.
void trackColour() {
    // Has to run whenever the current colour, the tracking mode or the tracking switch changes, or
    // the material falls behind. glColor4f, glColorMaterial, glEnable, replayColour and
    // takeCurrentValues call it for that reason. With tracking off it does nothing, so they need
    // not check first.
    Attribs& a = theLayer.attribs;
    if (!a.colorMaterial) return;
    for (int face = 0; face < 2; ++face) {
        const GLenum selector = face == 0 ? GL_FRONT : GL_BACK;
        // material[0] is the front face and material[1] the back. Tracking GL_BACK, for example,
        // skips the first pass and writes material[1] alone.
        if (a.colorMaterialFace != GL_FRONT_AND_BACK && a.colorMaterialFace != selector) continue;
        Material& m = a.material[face];
        switch (a.colorMaterialMode) {
            case GL_AMBIENT: copy4(m.ambient, a.colour); break;
            case GL_DIFFUSE: copy4(m.diffuse, a.colour); break;
            case GL_SPECULAR: copy4(m.specular, a.colour); break;
            case GL_EMISSION: copy4(m.emission, a.colour); break;
            // GL_AMBIENT_AND_DIFFUSE comes here, as the one mode that sets two colours.
            default:
                copy4(m.ambient, a.colour);
                copy4(m.diffuse, a.colour);
                break;
        }
    }
}

// The lamps switched on, gathered once per primitive or list call.
struct EnabledLights {
    // Pointers into theLayer.attribs.lights, packed from the front; entries from count on are not
    // set and must not be read. They stay good for a whole primitive because glLightfv and
    // glEnable are refused between glBegin and glEnd.
    const Light* lights[kMaxLights];
    int count = 0;
};

EnabledLights enabledLights() {
    const Attribs& a = theLayer.attribs;
    EnabledLights e;
    for (int i = 0; i < kMaxLights; ++i) {
        // Keeps the lamps in number order without gaps: with lamps 0 and 3 on, lights[0] points at
        // lamp 0, lights[1] at lamp 3, and count is 2. lightVertex then has no switches to test
        // for each vertex.
        if (a.lightEnabled[i]) e.lights[e.count++] = &a.lights[i];
    }
    return e;
}

// A vertex's place: clip position and fog distance from the matrices, and
// its eye position for the lighting.
void placeVertex(const float object[3], const float texCoord[2], float eye[4], StreamVertex& out) {
    const Layer& l = theLayer;
    // The entry points take three coordinates, so w is 1 here and the translation column of the
    // model-view matrix applies in full.
    const float position[4] = {object[0], object[1], object[2], 1.0f};
    // Two steps instead of one combined matrix, since fog and lighting need the position in
    // between. The caller owns eye and passes it on to colourVertex.
    transformPoint(l.modelview.matrices.back(), position, eye);
    transformPoint(l.projection.matrices.back(), eye, out.clip);
    // The eye looks along negative z, so a vertex in front of it at z = -7 gets distance 7. OpenGL
    // 1.1 allows this depth in place of the true distance from the eye.
    out.fogDistance = std::fabs(eye[2]);
    out.texCoord[0] = texCoord[0];
    out.texCoord[1] = texCoord[1];
}

// A placed vertex's colours, lit at `eye`. The back colour is only read by
// two-sided lighting, and only written for it.
void colourVertex(const float eye[4], const float normal[3], const float colour[4],
                  const EnabledLights& lights, StreamVertex& out) {
    const Attribs& a = theLayer.attribs;
    // Without lighting the current colour is the result, clamped here because glColor4f stores it
    // as given. Returning now also spares the normal matrix, which unlit drawing never needs.
    if (!a.lighting) {
        for (int c = 0; c < 4; ++c) out.front[c] = clamp01(colour[c]);
        return;
    }
    float n[3];
    transformNormal(normalMatrix(), normal, n);
    if (a.normalize) {
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A zero normal, as a singular model-view matrix gives, stays zero instead of being
        // divided by zero. Its n.L is then 0 for each lamp, which leaves emission and ambient
        // light.
        if (length > 0.0f) {
            const float inverse = 1.0f / length;
            for (float& v : n) v *= inverse;
        }
    }
    lightVertex(a.material[0], a.lightModel, lights.lights, lights.count, eye, n, out.front);
    if (a.lightModel.twoSide) {
        // The back face is lit with the reversed normal and its own material, material[1]. A lamp
        // behind the front face can therefore light the back one.
        const float back[3] = {-n[0], -n[1], -n[2]};
        lightVertex(a.material[1], a.lightModel, lights.lights, lights.count, eye, back, out.back);
    }
}

// One vertex through the fixed-function vertex stage.
void processVertex(const float object[3], const float normal[3], const float texCoord[2],
                   const float colour[4], const EnabledLights& lights, StreamVertex& out) {
    // eye lives only from placeVertex to colourVertex. replayTriangles calls those two separately
    // and has to keep the eye positions itself.
    float eye[4];
    placeVertex(object, texCoord, eye, out);
    colourVertex(eye, normal, colour, lights, out);
}

// The triangles or lines of a primitive of `count` vertices, as indices
// into them. Quadrilaterals are split along the diagonal from their first
// vertex, polygons into a fan around their first.
GLenum decompose(GLenum mode, std::uint32_t count, std::vector<std::uint32_t>& out) {
    // Every mode clears out first, so an empty result means that nothing can be drawn: too few
    // vertices or an unknown mode. Both callers test for that before they use the returned
    // primitive. Indices count from 0 at the primitive's first vertex; the caller maps them to
    // stream or list vertices.
    out.clear();
    auto triangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        out.push_back(a);
        out.push_back(b);
        out.push_back(c);
    };
    auto quad = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        triangle(a, b, c);
        triangle(a, c, d);
    };
    switch (mode) {
        case GL_TRIANGLES:
            // Vertices that do not fill a triangle are dropped, as OpenGL asks: 7 vertices give
            // (0,1,2) and (3,4,5), and vertex 6 is unused. The test is i + 2 < count rather than i
            // < count - 2, which would wrap round for an unsigned count below 2.
            for (std::uint32_t i = 0; i + 2 < count; i += 3) triangle(i, i + 1, i + 2);
            return GL_TRIANGLES;
        case GL_TRIANGLE_STRIP:
            for (std::uint32_t i = 0; i + 2 < count; ++i) {
                if (i % 2 == 0) {
                    triangle(i, i + 1, i + 2);
                } else {
                    // Each odd triangle of a strip winds the other way, so its first two corners
                    // are swapped to keep one facing for culling and two-sided lighting. Five
                    // vertices give (0,1,2), (2,1,3), (2,3,4).
                    triangle(i + 1, i, i + 2);
                }
            }
            return GL_TRIANGLES;
        case GL_TRIANGLE_FAN:
        case GL_POLYGON:
            // Five vertices give (0,1,2), (0,2,3), (0,3,4). A polygon is treated the same way,
            // which fills it correctly when it is convex, as OpenGL requires polygons to be.
            for (std::uint32_t i = 1; i + 1 < count; ++i) triangle(0, i, i + 1);
            return GL_TRIANGLES;
        case GL_QUADS:
            for (std::uint32_t i = 0; i + 3 < count; i += 4) quad(i, i + 1, i + 2, i + 3);
            return GL_TRIANGLES;
        case GL_QUAD_STRIP:
            // A quad strip gives its vertices in pairs across the strip, so the last two are
            // exchanged to walk round the outline. Vertices 0 to 3 become the quad 0, 1, 3, 2 and
            // so the triangles (0,1,3) and (0,3,2); in plain order the quad would cross itself.
            for (std::uint32_t i = 0; i + 3 < count; i += 2) quad(i, i + 1, i + 3, i + 2);
            return GL_TRIANGLES;
        case GL_LINES:
            for (std::uint32_t i = 0; i + 1 < count; i += 2) {
                out.push_back(i);
                out.push_back(i + 1);
            }
            return GL_LINES;
        case GL_LINE_STRIP:
        case GL_LINE_LOOP:
            for (std::uint32_t i = 0; i + 1 < count; ++i) {
                out.push_back(i);
                out.push_back(i + 1);
            }
            // The closing line of a loop: 4 vertices give 0-1, 1-2, 2-3 and then 3-0. A single
            // vertex must not reach this, or it would make a line from itself to itself.
            if (mode == GL_LINE_LOOP && count > 1) {
                out.push_back(count - 1);
                out.push_back(0);
            }
            return GL_LINES;
        default:
            return 0;
    }
}

// Shared by glEnd and endListPrimitive; decompose overwrites it, so its contents hold only until
// the next primitive ends.
std::vector<std::uint32_t> scratchIndices;

// Hashes the raw bits of a vertex, in keeping with ListVertex::operator==, which compares bytes.
// Equal vertices therefore hash alike, while 0.0 and -0.0 count as different ones.
struct ListVertexHash {
    std::size_t operator()(const ListVertex& v) const {
        std::uint32_t words[13];
        // Reads on past position into the members after it: 3 floats of position, 3 of normal, 2
        // of texture coordinate and 4 of colour make 12. ListVertex has to keep these next to each
        // other; a change to its members must be carried over here.
        std::memcpy(words, v.position, 12 * sizeof(float));
        words[12] = v.recorded;
        // FNV-1a 64 wherever size_t is narrower (WebAssembly's 32 bits).
        std::uint64_t h = 1469598103934665603ull;
        for (std::uint32_t w : words) h = (h ^ w) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};
// Finds the number of a vertex already recorded in the list being compiled. The numbers index
// l.compiled.vertices, so glNewList and glEndList both empty the map when that list is replaced.
std::unordered_map<ListVertex, std::uint32_t, ListVertexHash> compiledVertexNumbers;

// The current attributes as the next recorded vertex takes them.
std::uint32_t compilingRecorded = 0;

// Records one vertex of the list being compiled, storing an equal one only once. A quad given as
// two separate triangles has 6 vertices but 2 of them repeat, so the list holds 4 and the
// primitive refers to them by number.
void recordListVertex(const float position[3]) {
    Layer& l = theLayer;
    const Attribs& a = l.attribs;
    ListVertex v;
    // The whole struct is zeroed, since attributes that were not recorded stay unset and
    // operator== compares every byte. Leftover stack contents would make equal vertices look
    // different.
    std::memset(&v, 0, sizeof v);
    std::memcpy(v.position, position, sizeof v.position);
    // The flags are part of the vertex: one recorded before the list's first glNormal3f takes its
    // normal from the caller when the list is replayed, and must not be merged with one that
    // brings its own.
    v.recorded = compilingRecorded;
    if ((v.recorded & kRecordedNormal) != 0) std::memcpy(v.normal, a.normal, sizeof v.normal);
    if ((v.recorded & kRecordedTexCoord) != 0) std::memcpy(v.texCoord, a.texCoord, sizeof v.texCoord);
    if ((v.recorded & kRecordedColour) != 0) copy4(v.colour, a.colour);
    const auto found = compiledVertexNumbers.find(v);
    std::uint32_t number;
    if (found != compiledVertexNumbers.end()) {
        number = found->second;
    } else {
        number = static_cast<std::uint32_t>(l.compiled.vertices.size());
        l.compiled.vertices.push_back(v);
        compiledVertexNumbers.emplace(v, number);
    }
    // Repeated vertices are added here too: decompose needs the primitive's full sequence, in the
    // order in which it was given.
    l.compiledPrimitive.push_back(number);
}

// Turns the primitive just ended into indices of the list's vertices. decompose numbers within the
// primitive, and compiledPrimitive translates: for a quad whose vertices have the numbers 4, 5, 6,
// 7, the indices 0,1,2,0,2,3 become 4,5,6,4,6,7.
void endListPrimitive() {
    Layer& l = theLayer;
    const GLenum primitive =
        decompose(l.beginMode, static_cast<std::uint32_t>(l.compiledPrimitive.size()), scratchIndices);
    if (scratchIndices.empty()) return;
    // Triangles and lines draw separately, so a run ends when the kind changes. Only the last run
    // is extended, never an earlier one, which keeps the recorded drawing order: triangles, lines,
    // triangles make three runs, while quads after triangles join the same run.
    if (l.compiled.runs.empty() || l.compiled.runs.back().primitive != primitive) {
        l.compiled.runs.push_back(ListRun{primitive, {}});
    }
    std::vector<std::uint32_t>& run = l.compiled.runs.back().indices;
    for (std::uint32_t i : scratchIndices) run.push_back(l.compiledPrimitive[i]);
}

// Working space for replays, kept from call to call so that its memory is reused. replayedEyes
// holds four floats for each vertex, and replayedSlots gives each list vertex its place among the
// drawn ones. The contents mean nothing once callList returns.
std::vector<StreamVertex> replayed;
std::vector<float> replayedEyes;
std::vector<std::uint32_t> replayedKept;
// Slots count up from 0 and a list cannot hold this many vertices, so the value never meets a real
// slot.
constexpr std::uint32_t kNotDrawn = 0xffffffffu;
std::vector<std::uint32_t> replayedSlots;

// A replayed vertex's colour; with colour tracking, the material follows
// every vertex's recorded colour in recorded order, drawn or not.
const float* replayColour(const ListVertex& v, bool tracking) {
    Attribs& a = theLayer.attribs;
    // A vertex without its own colour takes the current one at the time of the call, so one list
    // can be drawn in the caller's colour.
    if ((v.recorded & kRecordedColour) == 0) return a.colour;
    if (tracking) {
        // trackColour reads the current colour, so that is set first. Without tracking a.colour
        // can wait: takeCurrentValues writes the list's last colour at the end.
        copy4(a.colour, v.colour);
        trackColour();
    }
    return v.colour;
}

// The list's vertices through the vertex stage into `out`.
void replayVertices(const DisplayList& list, StreamVertex* out) {
    const Attribs& a = theLayer.attribs;
    const EnabledLights lights = enabledLights();
    // The material matters only to lit vertices. With lighting off, takeCurrentValues brings it up
    // to date once at the end instead of at each vertex.
    const bool tracking = a.lighting && a.colorMaterial;
    for (std::size_t i = 0; i < list.vertices.size(); ++i) {
        const ListVertex& v = list.vertices[i];
        const float* colour = replayColour(v, tracking);
        processVertex(v.position, (v.recorded & kRecordedNormal) != 0 ? v.normal : a.normal,
                      (v.recorded & kRecordedTexCoord) != 0 ? v.texCoord : a.texCoord, colour, lights, out[i]);
    }
}

// A list of triangles alone: placed first and its triangles sifted, so that
// only the vertices of triangles that can draw anything are lit and go to
// ES 2, in recorded order.
void replayTriangles(const DisplayList& list, const ListRun& run) {
    const Attribs& a = theLayer.attribs;
    const std::size_t count = list.vertices.size();
    // The draw state is settled before any vertex is placed or space reserved, because
    // reserveInDrawState below relies on the state chosen here.
    useDrawState(run.primitive);
    replayed.resize(count);
    replayedEyes.resize(4 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const ListVertex& v = list.vertices[i];
        placeVertex(v.position, (v.recorded & kRecordedTexCoord) != 0 ? v.texCoord : a.texCoord,
                    replayedEyes.data() + 4 * i, replayed[i]);
    }
    // Room for the case that every triangle is kept; the result of keepDrawnTriangles says how
    // many of these indices are in use.
    replayedKept.resize(run.indices.size());
    const std::size_t kept =
        keepDrawnTriangles(replayed.data(), count, run.indices.data(), run.indices.size(), replayedKept.data());
    replayedSlots.assign(count, kNotDrawn);
    // The 0 only marks a vertex as used; the loop below puts the real slot in its place. A vertex
    // shared by several kept triangles is marked more than once but gets one slot.
    for (std::size_t i = 0; i < kept; ++i) replayedSlots[replayedKept[i]] = 0;
    std::uint32_t drawn = 0;
    for (std::uint32_t& slot : replayedSlots) {
        // Numbers the used vertices in list order. If 0, 2 and 4 of five vertices are used, the
        // slots become 0, none, 1, none, 2 and drawn is 3.
        if (slot != kNotDrawn) slot = drawn++;
    }
    // With nothing to draw no space is reserved and out stays null. No slot is then in use, so the
    // loop below never reaches it, but it must still run for the colour tracking.
    StreamVertex* out = drawn != 0 ? reserveInDrawState(drawn) : nullptr;
    const EnabledLights lights = enabledLights();
    const bool tracking = a.lighting && a.colorMaterial;
    for (std::size_t i = 0; i < count; ++i) {
        const ListVertex& v = list.vertices[i];
        // Called before the vertex can be skipped: the recorded colour of an undrawn vertex still
        // changes the tracked material for those after it.
        const float* colour = replayColour(v, tracking);
        const std::uint32_t slot = replayedSlots[i];
        if (slot == kNotDrawn) continue;
        out[slot] = replayed[i];
        colourVertex(replayedEyes.data() + 4 * i, (v.recorded & kRecordedNormal) != 0 ? v.normal : a.normal,
                     colour, lights, out[slot]);
    }
    // The kept indices still name list vertices and are changed to slots now that all slots are
    // known. With the slots 0, none, 1, none, 2, the triangle (0,2,4) becomes (0,1,2).
    for (std::size_t i = 0; i < kept; ++i) replayedKept[i] = replayedSlots[replayedKept[i]];
    if (kept != 0) appendKeptIndices(replayedKept.data(), kept);
}

void takeCurrentValues(const DisplayList& list);

// Replays a list outside glBegin. The three branches put the same vertices through the same stage
// and differ in how these reach the stream; a list without runs draws nothing and only leaves its
// current values behind.
void callList(const DisplayList& list) {
    const std::size_t count = list.vertices.size();
    if (list.runs.size() == 1 && list.runs.front().primitive == GL_TRIANGLES) {
        // The usual list, of triangles alone, straight into the stream.
        replayTriangles(list, list.runs.front());
    } else if (list.runs.size() == 1) {
        const ListRun& run = list.runs.front();
        replayVertices(list, reserveVertices(run.primitive, count));
        appendIndices(run.indices.data(), run.indices.size());
    } else if (!list.runs.empty()) {
        // Each run draws on its own and carries all the list's vertices.
        replayed.resize(count);
        // The vertices go through the stage once and are copied for each run. Going through it
        // again for each run would repeat the lighting and let colour tracking start from the
        // material that the previous pass left.
        replayVertices(list, replayed.data());
        for (const ListRun& run : list.runs) {
            std::memcpy(reserveVertices(run.primitive, count), replayed.data(),
                        count * sizeof(StreamVertex));
            appendIndices(run.indices.data(), run.indices.size());
        }
    }
    // Has to come last: vertices without a recorded normal, texture coordinate or colour read the
    // caller's current values, which this call overwrites.
    takeCurrentValues(list);
}

// The current values a list leaves behind.
void takeCurrentValues(const DisplayList& list) {
    Attribs& a = theLayer.attribs;
    // Touches only what the list set. A list that holds no glColor4f leaves the caller's colour as
    // it was.
    if ((list.setsCurrent & kRecordedNormal) != 0) std::memcpy(a.normal, list.finalNormal, sizeof a.normal);
    if ((list.setsCurrent & kRecordedTexCoord) != 0) {
        std::memcpy(a.texCoord, list.finalTexCoord, sizeof a.texCoord);
    }
    if ((list.setsCurrent & kRecordedColour) != 0) {
        copy4(a.colour, list.finalColour);
        trackColour();
    }
}

// The lamps of the primitive between glBegin and glEnd.
EnabledLights primitiveLights;

// Straight into the stream, whose draw state glBegin chose: nothing between
// glBegin and glEnd can change it.
void emitVertex(const float position[3]) {
    Layer& l = theLayer;
    // Tested before anything else, because recordListVertex and the stream both rely on glBegin
    // having prepared the primitive.
    if (!l.inBegin) return;  // OpenGL leaves a vertex outside glBegin undefined
    if (l.compiling) {
        recordListVertex(position);
        return;
    }
    if (!l.attached) return;
    const Attribs& a = l.attribs;
    // Lit at once with the current attributes, so a later glNormal3f or glColor4f affects only the
    // vertices after it. glEnd adds the indices once the number of vertices is known.
    processVertex(position, a.normal, a.texCoord, a.colour, primitiveLights, *reserveInDrawState(1));
}

// Returns the first material to change and how many follow it: GL_FRONT_AND_BACK gives material[0]
// with a count of 2, GL_BACK gives material[1] with 1. An unknown face gives null and 0, so a loop
// over count never touches the pointer.
Material* materialFaces(GLenum face, int& count) {
    Attribs& a = theLayer.attribs;
    count = face == GL_FRONT_AND_BACK ? 2 : 1;
    if (face == GL_FRONT || face == GL_FRONT_AND_BACK) return &a.material[0];
    if (face == GL_BACK) return &a.material[1];
    count = 0;
    return nullptr;
}

// The switch behind a capability, or null for one the layer does not provide. The pointer leads
// into the live state, so writing through it is the whole effect of glEnable; no ES call is made
// here.
bool* capability(GLenum cap) {
    Attribs& a = theLayer.attribs;
    if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + kMaxLights) return &a.lightEnabled[cap - GL_LIGHT0];
    switch (cap) {
        case GL_LIGHTING: return &a.lighting;
        case GL_COLOR_MATERIAL: return &a.colorMaterial;
        case GL_NORMALIZE: return &a.normalize;
        case GL_FOG: return &a.fog;
        case GL_TEXTURE_2D: return &a.texture2D;
        case GL_CULL_FACE: return &a.cullFace;
        case GL_DEPTH_TEST: return &a.depthTest;
        case GL_BLEND: return &a.blend;
        default: return nullptr;
    }
}

void setCapability(GLenum cap, bool on) {
    if (refuseInBeginOrList("glEnable or glDisable inside a display list")) return;
    bool* flag = capability(cap);
    if (flag == nullptr) {
        unsupported(GL_INVALID_ENUM, "glEnable or glDisable of a capability the layer does not provide");
        return;
    }
    *flag = on;
    // OpenGL takes the current colour into the material as soon as tracking is switched on, not at
    // the next glColor4f. Switching it off leaves the material with the last tracked colour.
    if (cap == GL_COLOR_MATERIAL && on) trackColour();
}

// Restores the groups of `mask` from `saved`.
void restoreAttribs(const Attribs& saved, GLbitfield mask) {
    Attribs& a = theLayer.attribs;
    if ((mask & GL_CURRENT_BIT) != 0) {
        copy4(a.colour, saved.colour);
        std::memcpy(a.normal, saved.normal, sizeof a.normal);
        std::memcpy(a.texCoord, saved.texCoord, sizeof a.texCoord);
    }
    // Switches belong to two groups: their own and GL_ENABLE_BIT. Popping GL_ENABLE_BIT alone
    // brings back whether lighting and each lamp were on, but leaves materials, lamp colours and
    // positions as they are now. Fog, depth test, blending, culling, texturing and normalising
    // below follow the same pattern.
    if ((mask & (GL_LIGHTING_BIT | GL_ENABLE_BIT)) != 0) {
        a.lighting = saved.lighting;
        std::memcpy(a.lightEnabled, saved.lightEnabled, sizeof a.lightEnabled);
        a.colorMaterial = saved.colorMaterial;
    }
    if ((mask & GL_LIGHTING_BIT) != 0) {
        a.colorMaterialFace = saved.colorMaterialFace;
        a.colorMaterialMode = saved.colorMaterialMode;
        a.shadeModel = saved.shadeModel;
        std::memcpy(a.material, saved.material, sizeof a.material);
        a.lightModel = saved.lightModel;
        // Lamp positions are kept in eye coordinates, so they come back exactly as they were,
        // whatever the model-view matrix is by now.
        std::memcpy(a.lights, saved.lights, sizeof a.lights);
    }
    if ((mask & (GL_FOG_BIT | GL_ENABLE_BIT)) != 0) a.fog = saved.fog;
    if ((mask & GL_FOG_BIT) != 0) {
        a.fogMode = saved.fogMode;
        a.fogDensity = saved.fogDensity;
        a.fogStart = saved.fogStart;
        a.fogEnd = saved.fogEnd;
        copy4(a.fogColour, saved.fogColour);
    }
    if ((mask & (GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT)) != 0) a.depthTest = saved.depthTest;
    if ((mask & GL_DEPTH_BUFFER_BIT) != 0) {
        a.depthFunc = saved.depthFunc;
        a.depthMask = saved.depthMask;
    }
    if ((mask & (GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT)) != 0) a.blend = saved.blend;
    if ((mask & GL_COLOR_BUFFER_BIT) != 0) {
        a.blendSrc = saved.blendSrc;
        a.blendDst = saved.blendDst;
        copy4(a.clearColour, saved.clearColour);
    }
    if ((mask & (kPolygonBit | GL_ENABLE_BIT)) != 0) a.cullFace = saved.cullFace;
    if ((mask & kLineBit) != 0) a.lineWidth = saved.lineWidth;
    if ((mask & (GL_TEXTURE_BIT | GL_ENABLE_BIT)) != 0) a.texture2D = saved.texture2D;
    if ((mask & GL_TEXTURE_BIT) != 0) a.boundTexture = saved.boundTexture;
    if ((mask & GL_VIEWPORT_BIT) != 0) std::memcpy(a.viewport, saved.viewport, sizeof a.viewport);
    if ((mask & GL_TRANSFORM_BIT) != 0) a.matrixMode = saved.matrixMode;
    if ((mask & (GL_TRANSFORM_BIT | GL_ENABLE_BIT)) != 0) a.normalize = saved.normalize;
}

// The mask of each glPushAttrib, beside the state in attribStack. Both are pushed and popped
// together, so their last entries belong to the same push.
std::vector<GLbitfield> attribMasks;
// The state at glNewList. glEndList takes back the current colour, normal and texture coordinate
// from it and nothing else.
Attribs beforeCompiling;

// Rows of `width` pixels of `bytesPerPixel`, with the unpack parameters'
// row length, skips and alignment, packed tight.
std::vector<unsigned char> unpackTight(const unsigned char* pixels, int width, int height,
                                       int bytesPerPixel) {
    const PixelStore& p = theLayer.pixelStore;
    // A row length of 0 means that the rows in memory are as wide as the image. A larger one lets
    // a program upload part of a wider picture.
    const int rowPixels = p.unpackRowLength > 0 ? p.unpackRowLength : width;
    std::size_t rowBytes = static_cast<std::size_t>(rowPixels) * bytesPerPixel;
    const std::size_t alignment = static_cast<std::size_t>(p.unpackAlignment);
    // Rounds up to the next multiple of the alignment. For an RGB image 3 pixels wide with
    // alignment 4, a row is 9 bytes and the next begins 12 bytes on. The alignment cannot be 0
    // here, as glPixelStorei admits only 1, 2, 4 and 8.
    rowBytes = (rowBytes + alignment - 1) / alignment * alignment;
    const std::size_t tightRow = static_cast<std::size_t>(width) * bytesPerPixel;
    std::vector<unsigned char> tight(tightRow * height);
    for (int row = 0; row < height; ++row) {
        const unsigned char* from = pixels + (row + p.unpackSkipRows) * rowBytes +
                                    static_cast<std::size_t>(p.unpackSkipPixels) * bytesPerPixel;
        // Copies only the pixels of the image; padding and the rest of a longer row stay behind.
        // ES 2 has no row length or skips of its own, which is why this is done on the CPU.
        std::memcpy(tight.data() + row * tightRow, from, tightRow);
    }
    return tight;
}

// The number of bytes in a pixel as well, since glTexImage2D takes only unsigned bytes. 0 marks a
// format the layer does not take, and glTexImage2D refuses it.
int componentsOf(GLenum format) {
    switch (format) {
        case GL_RGBA: return 4;
        case GL_RGB: return 3;
        case GL_LUMINANCE_ALPHA: return 2;
        case GL_LUMINANCE:
        case GL_ALPHA: return 1;
        default: return 0;
    }
}

// ES 2 wants the internal format equal to the format; OpenGL 1.1's numbers
// of components and sized formats name the same base formats.
GLenum baseFormat(GLint internalFormat) {
    // OpenGL 1.1 lets a plain count from 1 to 4 stand for luminance, luminance with alpha, RGB and
    // RGBA. 0 means that the layer has no match.
    switch (internalFormat) {
        case 4:
        case GL_RGBA:
        case GL_RGBA8: return GL_RGBA;
        case 3:
        case GL_RGB:
        case GL_RGB8: return GL_RGB;
        case 2:
        case GL_LUMINANCE_ALPHA: return GL_LUMINANCE_ALPHA;
        case 1:
        case GL_LUMINANCE: return GL_LUMINANCE;
        case GL_ALPHA: return GL_ALPHA;
        default: return 0;
    }
}

// Null for texture 0, for which glBindTexture makes no object, and for a name bound while no
// context was attached. Callers have to test for it.
TextureObject* boundTextureObject() {
    Layer& l = theLayer;
    const auto found = l.textures.find(l.attribs.boundTexture);
    return found == l.textures.end() ? nullptr : &found->second;
}

}  // namespace

// Compares bytes, not float values, to agree with ListVertexHash. It needs vertices whose every
// byte is set, as recordListVertex makes them.
bool ListVertex::operator==(const ListVertex& other) const {
    return std::memcmp(this, &other, sizeof other) == 0;
}

Layer& layer() { return theLayer; }

void setError(GLenum error) {
    // OpenGL keeps the first error until glGetError collects it; later ones are dropped meanwhile.
    if (theLayer.error == GL_NO_ERROR) theLayer.error = error;
}

// For calls that OpenGL may allow but the layer does not carry out. The program sees an ordinary
// GL error; builds without NDEBUG also print which call it was. The caller still has to return by
// itself.
void unsupported(GLenum error, const char* what) {
    setError(error);
#ifndef NDEBUG
    std::fprintf(stderr, "gl11: not provided by the layer: %s\n", what);
#else
    (void)what;
#endif
}

bool attachContext(int width, int height, std::string& error) {
    Layer& l = theLayer;
    // A context destroyed without a detach took its objects with it: the
    // names are forgotten, not deleted in the new one.
    resetState(width, height);
    // Fills the table that every call through l.es uses, so it must succeed before the first of
    // them below.
    if (!loadEs2Functions(l.es, error)) return false;
    const char* extensions = reinterpret_cast<const char*>(l.es.GetString(GL_EXTENSIONS));
    // The layer's indices are 32-bit, and plain ES 2 draws with 8-bit and 16-bit ones only.
    // Without the extension the context is refused.
    if (extensions == nullptr || std::strstr(extensions, "GL_OES_element_index_uint") == nullptr) {
        error = "the OpenGL ES 2 context lacks GL_OES_element_index_uint";
        return false;
    }
    l.es.GetIntegerv(GL_MAX_TEXTURE_SIZE, &l.maxTextureSize);
    if (!startDrawing(error)) {
        // startDrawing may have failed halfway, so whatever it made is released before the failure
        // is reported.
        stopDrawing();
        return false;
    }
    const char* version = reinterpret_cast<const char*>(l.es.GetString(GL_VERSION));
    // The text starts with 1.1 because programs read the version number from the front of
    // GL_VERSION; the ES version follows in brackets.
    const std::string text = std::string("1.1 (thalassor GL 1.1 layer over ") +
                             (version != nullptr ? version : "OpenGL ES 2") + ")";
    l.versionText.assign(text.begin(), text.end());
    // glGetString hands out data() as a C string, so the terminating zero has to be stored with
    // the text.
    l.versionText.push_back('\0');
    // Set last, when the functions, the extension and the drawing objects are all there. Entry
    // points such as glClear, glBegin and glCallList test it before they draw.
    l.attached = true;
    return true;
}

unsigned long long drawCount() { return theLayer.draws; }
unsigned long long esErrorCount() { return theLayer.esErrors; }

void collectEsErrors() {
    if (theLayer.attached) checkEsError("the draws and clears since the last look");
}

void detachContext() {
    Layer& l = theLayer;
    if (!l.attached) return;
    // Draws that are still held back are dropped, not sent: a program that wants them shown calls
    // glFlush or glFinish first.
    l.stream = Stream{};
    // Comes before resetState, which forgets the names of the buffers and programs; after that
    // nothing could refer to them any more.
    stopDrawing();
    resetState(0, 0);
    l.attached = false;
}

}  // namespace gl11

using namespace gl11;

extern "C" {

// ---- State ----

void glEnable(GLenum cap) { setCapability(cap, true); }
void glDisable(GLenum cap) { setCapability(cap, false); }

GLenum glGetError(void) {
    // Between glBegin and glEnd the call is itself an error: it returns GL_NO_ERROR, and the
    // GL_INVALID_OPERATION recorded here waits for the next call after glEnd.
    if (refuseInBegin()) return GL_NO_ERROR;
    const GLenum e = theLayer.error;
    theLayer.error = GL_NO_ERROR;
    return e;
}

const GLubyte* glGetString(GLenum name) {
    Layer& l = theLayer;
    if (refuseInBegin() || !l.attached) return nullptr;
    // The pointer leads into versionText, which attachContext writes anew, so a program must not
    // hold it across a change of context.
    if (name == GL_VERSION) return reinterpret_cast<const GLubyte*>(l.versionText.data());
    if (name == GL_EXTENSIONS) return reinterpret_cast<const GLubyte*>("");
    if (name == GL_VENDOR || name == GL_RENDERER) return l.es.GetString(name);
    setError(GL_INVALID_ENUM);
    return nullptr;
}

// Answers from the state kept on the CPU, so no query goes to ES and no draws are sent.
// GL_VIEWPORT writes four integers, the other names one, and params must have room accordingly.
void glGetIntegerv(GLenum pname, GLint* params) {
    Layer& l = theLayer;
    const PixelStore& p = l.pixelStore;
    if (refuseInBegin()) return;
    switch (pname) {
        case GL_VIEWPORT: std::memcpy(params, l.attribs.viewport, sizeof l.attribs.viewport); return;
        case GL_MAX_TEXTURE_SIZE: *params = l.maxTextureSize; return;
        case GL_MATRIX_MODE: *params = static_cast<GLint>(l.attribs.matrixMode); return;
        // The depth counts the current matrix, so it is 1 when nothing has been pushed. The
        // attribute stack below counts only the saved states and starts at 0.
        case GL_MODELVIEW_STACK_DEPTH: *params = static_cast<GLint>(l.modelview.matrices.size()); return;
        case GL_PROJECTION_STACK_DEPTH: *params = static_cast<GLint>(l.projection.matrices.size()); return;
        case GL_TEXTURE_STACK_DEPTH: *params = static_cast<GLint>(l.texture.matrices.size()); return;
        case GL_MAX_MODELVIEW_STACK_DEPTH: *params = kModelviewStackDepth; return;
        case GL_MAX_PROJECTION_STACK_DEPTH: *params = kProjectionStackDepth; return;
        case GL_MAX_TEXTURE_STACK_DEPTH: *params = kTextureStackDepth; return;
        case GL_ATTRIB_STACK_DEPTH: *params = static_cast<GLint>(l.attribStack.size()); return;
        case GL_MAX_ATTRIB_STACK_DEPTH: *params = kAttribStackDepth; return;
        case GL_MAX_LIGHTS: *params = kMaxLights; return;
        case GL_TEXTURE_BINDING_2D: *params = static_cast<GLint>(l.attribs.boundTexture); return;
        case GL_UNPACK_ALIGNMENT: *params = p.unpackAlignment; return;
        case GL_UNPACK_ROW_LENGTH: *params = p.unpackRowLength; return;
        case GL_UNPACK_SKIP_ROWS: *params = p.unpackSkipRows; return;
        case GL_UNPACK_SKIP_PIXELS: *params = p.unpackSkipPixels; return;
        case GL_UNPACK_SWAP_BYTES: *params = p.unpackSwapBytes; return;
        case GL_PACK_ALIGNMENT: *params = p.packAlignment; return;
        case GL_PACK_ROW_LENGTH: *params = p.packRowLength; return;
        case GL_PACK_SKIP_ROWS: *params = p.packSkipRows; return;
        case GL_PACK_SKIP_PIXELS: *params = p.packSkipPixels; return;
        case GL_PACK_SWAP_BYTES: *params = p.packSwapBytes; return;
        default: unsupported(GL_INVALID_ENUM, "glGetIntegerv of a value the layer does not keep");
    }
}

void glGetFloatv(GLenum pname, GLfloat* params) {
    Layer& l = theLayer;
    const Attribs& a = l.attribs;
    if (refuseInBegin()) return;
    switch (pname) {
        // Sixteen floats in column-major order, as glMultMatrixd takes them; the translation is in
        // params[12] to params[14].
        case GL_MODELVIEW_MATRIX: std::memcpy(params, l.modelview.matrices.back().m, 16 * sizeof(float)); return;
        case GL_PROJECTION_MATRIX: std::memcpy(params, l.projection.matrices.back().m, 16 * sizeof(float)); return;
        case GL_TEXTURE_MATRIX: std::memcpy(params, l.texture.matrices.back().m, 16 * sizeof(float)); return;
        case GL_CURRENT_COLOR: copy4(params, a.colour); return;
        case GL_CURRENT_NORMAL: std::memcpy(params, a.normal, sizeof a.normal); return;
        case GL_COLOR_CLEAR_VALUE: copy4(params, a.clearColour); return;
        case GL_FOG_COLOR: copy4(params, a.fogColour); return;
        case GL_FOG_START: *params = a.fogStart; return;
        case GL_FOG_END: *params = a.fogEnd; return;
        case GL_LINE_WIDTH: *params = a.lineWidth; return;
        case GL_LIGHT_MODEL_AMBIENT: copy4(params, a.lightModel.ambient); return;
        default: unsupported(GL_INVALID_ENUM, "glGetFloatv of a value the layer does not keep");
    }
}

void glPushAttrib(GLbitfield mask) {
    Layer& l = theLayer;
    if (refuseInBeginOrList("glPushAttrib inside a display list")) return;
    if (static_cast<int>(l.attribStack.size()) >= kAttribStackDepth) {
        setError(GL_STACK_OVERFLOW);
        return;
    }
    // The whole state is saved whatever the mask says; the mask decides at glPopAttrib which
    // groups come back. A later change to restoreAttribs therefore needs nothing here.
    l.attribStack.push_back(l.attribs);
    attribMasks.push_back(mask);
}

void glPopAttrib(void) {
    Layer& l = theLayer;
    if (refuseInBeginOrList("glPopAttrib inside a display list")) return;
    if (l.attribStack.empty()) {
        setError(GL_STACK_UNDERFLOW);
        return;
    }
    restoreAttribs(l.attribStack.back(), attribMasks.back());
    l.attribStack.pop_back();
    attribMasks.pop_back();
}

void glPushClientAttrib(GLbitfield mask) {
    Layer& l = theLayer;
    // Allowed while a list is compiled, unlike glPushAttrib: OpenGL carries out client-state calls
    // at once and never records them.
    if (refuseInBegin()) return;
    if (static_cast<int>(l.clientAttribStack.size()) >= kClientAttribStackDepth) {
        setError(GL_STACK_OVERFLOW);
        return;
    }
    // Only the pixel store is client state the layer keeps.
    (void)mask;
    l.clientAttribStack.push_back(l.pixelStore);
}

void glPopClientAttrib(void) {
    Layer& l = theLayer;
    if (refuseInBegin()) return;
    if (l.clientAttribStack.empty()) {
        setError(GL_STACK_UNDERFLOW);
        return;
    }
    l.pixelStore = l.clientAttribStack.back();
    l.clientAttribStack.pop_back();
}

void glFinish(void) {
    if (refuseInBegin() || !theLayer.attached) return;
    // Draws still held in the stream are unknown to ES, so they are sent first; otherwise the wait
    // would not cover them.
    flushStream();
    theLayer.es.Finish();
}

// The layer holds draws back to merge them; a window whose buffer swap the
// layer never sees sends them by this before it shows the frame.
void glFlush(void) {
    if (refuseInBegin() || !theLayer.attached) return;
    flushStream();
    theLayer.es.Flush();
}

// ---- Buffers and fragments ----

void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    if (refuseInBegin()) return;
    float* c = theLayer.attribs.clearColour;
    // Kept until glClear passes it to ES, so changing the colour sends no draws.
    c[0] = clamp01(red);
    c[1] = clamp01(green);
    c[2] = clamp01(blue);
    c[3] = clamp01(alpha);
}

void glClear(GLbitfield mask) {
    Layer& l = theLayer;
    if (refuseInBeginOrList("glClear inside a display list") || !l.attached) return;
    // Draws made before the clear must reach ES before it, or they would appear on top of the
    // cleared buffer.
    flushStream();
    const Attribs& a = l.attribs;
    const Es2Functions& es = l.es;
    // The clear honours the viewport's buffer, the depth mask and nothing
    // drawn since: the next draw resends what it needs.
    es.ClearColor(a.clearColour[0], a.clearColour[1], a.clearColour[2], a.clearColour[3]);
    // ES clears the depth buffer only where the depth mask allows, so the program's current mask
    // is sent first. l.applied is updated with it, so that the next draw compares against what ES
    // really has.
    es.DepthMask(a.depthMask ? GL_TRUE : GL_FALSE);
    l.applied.depthMask = a.depthMask;
    // A colour clear is taken as the start of a frame: the next glCallList outside glBegin sends
    // what has gathered by then to the rasteriser once more.
    if ((mask & GL_COLOR_BUFFER_BIT) != 0) l.handedOver = false;
    // Leaves out bits that ES 2 does not know, such as OpenGL 1.1's accumulation buffer; ES would
    // refuse the whole clear because of them.
    es.Clear(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
    checkEsErrorOfDraw("glClear");
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (refuseInBeginOrList("glViewport inside a display list")) return;
    // Only the size is checked: x and y may be negative, which places part of the viewport outside
    // the window.
    if (width < 0 || height < 0) {
        setError(GL_INVALID_VALUE);
        return;
    }
    GLint* v = theLayer.attribs.viewport;
    v[0] = x;
    v[1] = y;
    v[2] = width;
    v[3] = height;
}

void glDepthFunc(GLenum func) {
    if (refuseInBeginOrList("glDepthFunc inside a display list")) return;
    theLayer.attribs.depthFunc = func;
}

void glDepthMask(GLboolean flag) {
    if (refuseInBeginOrList("glDepthMask inside a display list")) return;
    theLayer.attribs.depthMask = flag != GL_FALSE;
}

void glBlendFunc(GLenum sfactor, GLenum dfactor) {
    if (refuseInBeginOrList("glBlendFunc inside a display list")) return;
    theLayer.attribs.blendSrc = sfactor;
    theLayer.attribs.blendDst = dfactor;
}

void glLineWidth(GLfloat width) {
    if (refuseInBeginOrList("glLineWidth inside a display list")) return;
    if (width <= 0.0f) {
        setError(GL_INVALID_VALUE);
        return;
    }
    theLayer.attribs.lineWidth = width;
}

void glShadeModel(GLenum mode) {
    if (refuseInBeginOrList("glShadeModel inside a display list")) return;
    // The layer provides smooth shading only. Asking for GL_FLAT raises an error and drawing stays
    // smooth.
    if (mode != GL_SMOOTH) {
        unsupported(GL_INVALID_ENUM, "glShadeModel other than GL_SMOOTH");
        return;
    }
    theLayer.attribs.shadeModel = mode;
}

void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                  GLvoid* pixels) {
    Layer& l = theLayer;
    if (refuseInBegin() || !l.attached) return;
    const PixelStore& p = l.pixelStore;
    // ES 2 guarantees RGBA bytes and has no row length or skips for reading back. The pack
    // settings it lacks are refused instead of being ignored, since the caller would find its
    // pixels in the wrong places.
    if (format != GL_RGBA || type != GL_UNSIGNED_BYTE || p.packRowLength != 0 || p.packSkipRows != 0 ||
        p.packSkipPixels != 0 || p.packSwapBytes != 0) {
        unsupported(GL_INVALID_OPERATION, "glReadPixels other than RGBA bytes with only an alignment");
        return;
    }
    // The pixels read must include draws that are still held back.
    flushStream();
    l.es.PixelStorei(GL_PACK_ALIGNMENT, p.packAlignment);
    l.es.ReadPixels(x, y, width, height, format, type, pixels);
    checkEsError("glReadPixels");
}

void glPixelStorei(GLenum pname, GLint param) {
    PixelStore& p = theLayer.pixelStore;
    if (refuseInBegin()) return;
    const bool alignment = pname == GL_UNPACK_ALIGNMENT || pname == GL_PACK_ALIGNMENT;
    // An alignment of 3 is refused, as is a negative value for any parameter. unpackTight relies
    // on this: it divides by the alignment and uses the row length and skips as offsets without
    // checking them again.
    if ((alignment && param != 1 && param != 2 && param != 4 && param != 8) || param < 0) {
        setError(GL_INVALID_VALUE);
        return;
    }
    switch (pname) {
        case GL_UNPACK_ALIGNMENT: p.unpackAlignment = param; return;
        case GL_UNPACK_ROW_LENGTH: p.unpackRowLength = param; return;
        case GL_UNPACK_SKIP_ROWS: p.unpackSkipRows = param; return;
        case GL_UNPACK_SKIP_PIXELS: p.unpackSkipPixels = param; return;
        case GL_UNPACK_SWAP_BYTES: p.unpackSwapBytes = param; return;
        case GL_PACK_ALIGNMENT: p.packAlignment = param; return;
        case GL_PACK_ROW_LENGTH: p.packRowLength = param; return;
        case GL_PACK_SKIP_ROWS: p.packSkipRows = param; return;
        case GL_PACK_SKIP_PIXELS: p.packSkipPixels = param; return;
        case GL_PACK_SWAP_BYTES: p.packSwapBytes = param; return;
        default: unsupported(GL_INVALID_ENUM, "glPixelStorei of a parameter the layer does not keep");
    }
}

// ---- Matrices ----

void glMatrixMode(GLenum mode) {
    if (refuseInBeginOrList("glMatrixMode inside a display list")) return;
    // currentStack counts on this check, as it treats any other mode as the model-view one.
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION && mode != GL_TEXTURE) {
        setError(GL_INVALID_ENUM);
        return;
    }
    theLayer.attribs.matrixMode = mode;
}

void glLoadIdentity(void) {
    if (refuseInBeginOrList("glLoadIdentity inside a display list")) return;
    // Replaces the top matrix only; those saved below it by glPushMatrix are untouched.
    currentStack().matrices.back() = identityMatrix();
    theLayer.normalMatrixDirty = true;
}

void glMultMatrixd(const GLdouble* m) {
    Matrix by;
    // The order of elements is the same column-major one on both sides, so only the precision
    // changes.
    for (int i = 0; i < 16; ++i) by.m[i] = static_cast<float>(m[i]);
    changeMatrix(by);
}

void glPushMatrix(void) {
    if (refuseInBeginOrList("glPushMatrix inside a display list")) return;
    MatrixStack& stack = currentStack();
    if (static_cast<int>(stack.matrices.size()) >= stack.maxDepth) {
        setError(GL_STACK_OVERFLOW);
        return;
    }
    // The new top equals the old one, so the cached normal matrix stays right and is not marked
    // dirty.
    stack.matrices.push_back(stack.matrices.back());
}

void glPopMatrix(void) {
    if (refuseInBeginOrList("glPopMatrix inside a display list")) return;
    MatrixStack& stack = currentStack();
    // The last matrix is never removed, since matrices.back() is read without a check throughout
    // this code.
    if (stack.matrices.size() <= 1) {
        setError(GL_STACK_UNDERFLOW);
        return;
    }
    stack.matrices.pop_back();
    theLayer.normalMatrixDirty = true;
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { changeMatrix(translationMatrix(x, y, z)); }
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    changeMatrix(rotationMatrix(angle, x, y, z));
}
void glScalef(GLfloat x, GLfloat y, GLfloat z) { changeMatrix(scalingMatrix(x, y, z)); }

// ---- Immediate mode ----

void glBegin(GLenum mode) {
    Layer& l = theLayer;
    if (l.inBegin) {
        setError(GL_INVALID_OPERATION);
        return;
    }
    // The primitive modes run from GL_POINTS, which is 0, to GL_POLYGON, so one comparison catches
    // every value beyond them.
    if (mode > GL_POLYGON || mode == GL_POINTS) {
        unsupported(GL_INVALID_ENUM, "glBegin of points or an unknown primitive");
        return;
    }
    // Set even without a context or while a list is compiled, so that a misplaced call is refused
    // and glEnd finds its glBegin in those cases too.
    l.inBegin = true;
    l.beginMode = mode;
    l.compiledPrimitive.clear();
    if (l.attached && !l.compiling) {
        const bool lines = mode == GL_LINES || mode == GL_LINE_LOOP || mode == GL_LINE_STRIP;
        // decompose later turns each mode into triangles or lines, so the draw state is chosen for
        // the result: GL_QUADS uses the state of triangles, GL_LINE_LOOP that of lines.
        useDrawState(lines ? GL_LINES : GL_TRIANGLES);
        primitiveLights = enabledLights();
        // Read after useDrawState, so that anything that call does to the stream is already
        // counted. glEnd takes the vertices from here on as the primitive.
        l.primitiveStart = l.stream.vertexCount;
    }
}

void glEnd(void) {
    Layer& l = theLayer;
    if (!l.inBegin) {
        setError(GL_INVALID_OPERATION);
        return;
    }
    l.inBegin = false;
    if (l.compiling) {
        endListPrimitive();
        return;
    }
    if (!l.attached) return;
    Stream& stream = l.stream;
    // Nothing between glBegin and here may send the stream; were it sent all
    // the same, the primitive is what is left of it, never a negative count.
    const std::size_t start = l.primitiveStart < stream.vertexCount ? l.primitiveStart : stream.vertexCount;
    decompose(l.beginMode, static_cast<std::uint32_t>(stream.vertexCount - start), scratchIndices);
    if (scratchIndices.empty()) {
        // Takes back the vertices of a primitive that draws nothing, such as a GL_TRIANGLES with
        // two vertices, so that they do not stay in the stream unused.
        stream.vertexCount = start;
        return;
    }
    // decompose counts from the primitive's first vertex, which lies at start. reservedAt is set
    // to it before the indices are appended, because each emitVertex made a reservation of its own
    // in between.
    stream.reservedAt = start;
    appendIndices(scratchIndices.data(), scratchIndices.size());
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    const float v[3] = {x, y, z};
    emitVertex(v);
}
void glVertex3fv(const GLfloat* v) { emitVertex(v); }
void glVertex3d(GLdouble x, GLdouble y, GLdouble z) {
    const float v[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    emitVertex(v);
}

// Stored as given; colourVertex transforms it, and normalises it if GL_NORMALIZE is on. While a
// list is compiled the flag makes each later vertex carry its own normal, and glEndList gives the
// caller's value back.
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    float* n = theLayer.attribs.normal;
    n[0] = x;
    n[1] = y;
    n[2] = z;
    if (theLayer.compiling) compilingRecorded |= kRecordedNormal;
}
void glNormal3fv(const GLfloat* v) { glNormal3f(v[0], v[1], v[2]); }
void glNormal3d(GLdouble x, GLdouble y, GLdouble z) {
    glNormal3f(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void glTexCoord2f(GLfloat s, GLfloat t) {
    theLayer.attribs.texCoord[0] = s;
    theLayer.attribs.texCoord[1] = t;
    if (theLayer.compiling) compilingRecorded |= kRecordedTexCoord;
}

void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    float* c = theLayer.attribs.colour;
    c[0] = red;
    c[1] = green;
    c[2] = blue;
    c[3] = alpha;
    // The colour is still written to the current state, where recordListVertex and glEndList pick
    // it up, but the material is left alone: compiling a list must not change how the caller's
    // next primitive is lit.
    if (theLayer.compiling) {
        compilingRecorded |= kRecordedColour;
        if (theLayer.attribs.colorMaterial) {
            unsupported(GL_INVALID_OPERATION, "colour tracking while a display list is compiled");
        }
        return;
    }
    trackColour();
}

// ---- Display lists ----

void glNewList(GLuint list, GLenum mode) {
    Layer& l = theLayer;
    if (l.inBegin || l.compiling) {
        setError(GL_INVALID_OPERATION);
        return;
    }
    if (list == 0) {
        setError(GL_INVALID_VALUE);
        return;
    }
    if (mode != GL_COMPILE) {
        unsupported(GL_INVALID_ENUM, "glNewList other than GL_COMPILE");
        return;
    }
    l.compiling = true;
    l.compilingName = list;
    // Recording goes into l.compiled, so an older list of the same name stays in place until
    // glEndList replaces it.
    l.compiled = DisplayList{};
    compiledVertexNumbers.clear();
    compilingRecorded = 0;
    // The current values are the caller's again once the list is made.
    beforeCompiling = l.attribs;
}

void glEndList(void) {
    Layer& l = theLayer;
    if (!l.compiling || l.inBegin) {
        setError(GL_INVALID_OPERATION);
        return;
    }
    DisplayList& list = l.compiled;
    const Attribs& a = l.attribs;
    // The flags say which of the three values below count; takeCurrentValues ignores the others.
    // They have to be copied before restoreAttribs puts the caller's values back.
    list.setsCurrent = compilingRecorded;
    std::memcpy(list.finalNormal, a.normal, sizeof list.finalNormal);
    std::memcpy(list.finalTexCoord, a.texCoord, sizeof list.finalTexCoord);
    copy4(list.finalColour, a.colour);
    l.compiling = false;
    // Compiling alone must leave no trace in the current values; they change when the list is
    // called.
    restoreAttribs(beforeCompiling, GL_CURRENT_BIT);
    l.lists[l.compilingName] = std::move(list);
    // The move left l.compiled without defined contents, so it is given an empty list again.
    l.compiled = DisplayList{};
    compiledVertexNumbers.clear();
}

void glCallList(GLuint list) {
    Layer& l = theLayer;
    if (l.compiling) {
        unsupported(GL_INVALID_OPERATION, "glCallList inside a display list");
        return;
    }
    const auto found = l.lists.find(list);
    if (l.inBegin) {
        // Allowed, as the calls it holds are: a list of current values alone
        // sets them; one of whole primitives would put its vertices into this
        // one, which the layer does not provide.
        if (found == l.lists.end()) return;
        // Vertices are recorded only between glBegin and glEnd, so a list without any holds
        // current values alone and can be applied here.
        if (!found->second.vertices.empty()) {
            unsupported(GL_INVALID_OPERATION, "glCallList of primitives between glBegin and glEnd");
            return;
        }
        takeCurrentValues(found->second);
        return;
    }
    // OpenGL ignores a call of a list that does not exist, so no error is recorded.
    if (found == l.lists.end() || !l.attached) return;
    // A frame's run of list replays is the longest stretch of the main
    // thread's work: what precedes it goes to the rasteriser first, to be
    // rasterised meanwhile.
    if (!l.handedOver) {
        flushStream();
        l.es.Flush();
        l.handedOver = true;
    }
    callList(found->second);
}

// ---- Lighting ----

void glLightfv(GLenum light, GLenum pname, const GLfloat* params) {
    Layer& l = theLayer;
    if (refuseInBeginOrList("glLightfv inside a display list")) return;
    if (light < GL_LIGHT0 || light >= GL_LIGHT0 + kMaxLights) {
        setError(GL_INVALID_ENUM);
        return;
    }
    Light& lamp = l.attribs.lights[light - GL_LIGHT0];
    switch (pname) {
        case GL_AMBIENT: copy4(lamp.ambient, params); return;
        case GL_DIFFUSE: copy4(lamp.diffuse, params); return;
        case GL_SPECULAR: copy4(lamp.specular, params); return;
        // All four components go through the matrix, so w decides what the lamp is. Under a
        // translation by (0, 0, -5), the lamp (0, 0, 1, 1) moves to (0, 0, -4, 1), while the
        // directional lamp (0, 0, 1, 0) stays as it is.
        case GL_POSITION: transformPoint(l.modelview.matrices.back(), params, lamp.position); return;
        case GL_SPOT_DIRECTION: {
            // A direction: the upper 3 x 3 of the model-view matrix.
            const float direction[4] = {params[0], params[1], params[2], 0.0f};
            float eye[4];
            // With w at 0 the translation column drops out: the lamp's beam turns with the
            // model-view matrix but does not shift.
            transformPoint(l.modelview.matrices.back(), direction, eye);
            std::memcpy(lamp.spotDirection, eye, sizeof lamp.spotDirection);
            return;
        }
        case GL_SPOT_EXPONENT: lamp.spotExponent = params[0]; return;
        case GL_SPOT_CUTOFF: lamp.spotCutoff = params[0]; return;
        case GL_CONSTANT_ATTENUATION: lamp.constantAttenuation = params[0]; return;
        case GL_LINEAR_ATTENUATION: lamp.linearAttenuation = params[0]; return;
        case GL_QUADRATIC_ATTENUATION: lamp.quadraticAttenuation = params[0]; return;
        default: setError(GL_INVALID_ENUM);
    }
}

void glLightModelfv(GLenum pname, const GLfloat* params) {
    if (refuseInBeginOrList("glLightModelfv inside a display list")) return;
    LightModel& model = theLayer.attribs.lightModel;
    switch (pname) {
        case GL_LIGHT_MODEL_AMBIENT: copy4(model.ambient, params); return;
        case GL_LIGHT_MODEL_LOCAL_VIEWER: model.localViewer = params[0] != 0.0f; return;
        case GL_LIGHT_MODEL_TWO_SIDE: model.twoSide = params[0] != 0.0f; return;
        default: setError(GL_INVALID_ENUM);
    }
}

void glLightModeli(GLenum pname, GLint param) {
    if (refuseInBegin()) return;
    // The ambient colour needs four values and this form has one; passed on, glLightModelfv would
    // read beyond the single float below.
    if (pname == GL_LIGHT_MODEL_AMBIENT) {
        setError(GL_INVALID_ENUM);
        return;
    }
    const GLfloat value = static_cast<GLfloat>(param);
    glLightModelfv(pname, &value);
}

void glMaterialfv(GLenum face, GLenum pname, const GLfloat* params) {
    // Only list compilation is refused. OpenGL allows material changes between glBegin and glEnd,
    // and since colourVertex reads the material for each vertex, a change applies from the next
    // vertex on.
    if (theLayer.compiling) {
        unsupported(GL_INVALID_OPERATION, "glMaterialfv inside a display list");
        return;
    }
    int count = 0;
    Material* m = materialFaces(face, count);
    for (int i = 0; i < count; ++i) {
        switch (pname) {
            case GL_AMBIENT: copy4(m[i].ambient, params); break;
            case GL_DIFFUSE: copy4(m[i].diffuse, params); break;
            case GL_SPECULAR: copy4(m[i].specular, params); break;
            case GL_EMISSION: copy4(m[i].emission, params); break;
            case GL_SHININESS: m[i].shininess = params[0]; break;
            case GL_AMBIENT_AND_DIFFUSE:
                copy4(m[i].ambient, params);
                copy4(m[i].diffuse, params);
                break;
            default: setError(GL_INVALID_ENUM); return;
        }
    }
    // An unknown face leaves count at 0, so the loop above changed nothing and the error is raised
    // here.
    if (count == 0) setError(GL_INVALID_ENUM);
}

void glColorMaterial(GLenum face, GLenum mode) {
    if (refuseInBeginOrList("glColorMaterial inside a display list")) return;
    Attribs& a = theLayer.attribs;
    a.colorMaterialFace = face;
    a.colorMaterialMode = mode;
    // If tracking is already on, the newly chosen material colour takes the current colour at
    // once; if it is off, this does nothing until glEnable.
    trackColour();
}

// ---- Fog ----

void glFogf(GLenum pname, GLfloat param) {
    if (refuseInBeginOrList("glFog inside a display list")) return;
    Attribs& a = theLayer.attribs;
    switch (pname) {
        case GL_FOG_MODE: {
            // The mode arrives as a float through glFogf and glFogi. A float holds whole numbers
            // of this size exactly, as with GL_LINEAR's 9729, so the conversion gives back the
            // same value.
            const GLenum mode = static_cast<GLenum>(param);
            if (mode != GL_LINEAR && mode != GL_EXP && mode != GL_EXP2) {
                setError(GL_INVALID_ENUM);
                return;
            }
            a.fogMode = mode;
            return;
        }
        case GL_FOG_DENSITY:
            if (param < 0.0f) {
                setError(GL_INVALID_VALUE);
                return;
            }
            a.fogDensity = param;
            return;
        case GL_FOG_START: a.fogStart = param; return;
        case GL_FOG_END: a.fogEnd = param; return;
        default: setError(GL_INVALID_ENUM);
    }
}

void glFogi(GLenum pname, GLint param) { glFogf(pname, static_cast<GLfloat>(param)); }

void glFogfv(GLenum pname, const GLfloat* params) {
    // The only fog parameter with four values, so it is handled apart; glFogf and glFogi answer it
    // with GL_INVALID_ENUM. The others use params[0], and glFogf makes the checks for them.
    if (pname == GL_FOG_COLOR) {
        if (refuseInBeginOrList("glFog inside a display list")) return;
        for (int c = 0; c < 4; ++c) theLayer.attribs.fogColour[c] = clamp01(params[c]);
        return;
    }
    glFogf(pname, params[0]);
}

// ---- Textures ----

void glBindTexture(GLenum target, GLuint texture) {
    Layer& l = theLayer;
    if (refuseInBeginOrList("glBindTexture inside a display list")) return;
    if (target != GL_TEXTURE_2D) {
        unsupported(GL_INVALID_ENUM, "a texture target other than GL_TEXTURE_2D");
        return;
    }
    // Only the program's choice is noted and no bind goes to ES, so draws held back with the
    // previous texture need not be sent here.
    l.attribs.boundTexture = texture;
    // OpenGL 1.1 lets a program bind a name it never generated, so the ES texture is made at the
    // first bind. The program's names and the ES names are separate numbers, linked by l.textures.
    if (texture != 0 && l.attached && l.textures.find(texture) == l.textures.end()) {
        TextureObject object;
        l.es.GenTextures(1, &object.es);
        l.textures[texture] = object;
    }
}

void glDeleteTextures(GLsizei n, const GLuint* textures) {
    Layer& l = theLayer;
    if (refuseInBeginOrList("glDeleteTextures inside a display list")) return;
    // Draws held back may still use these textures, so they go out while the textures exist.
    flushStream();
    for (GLsizei i = 0; i < n; ++i) {
        const auto found = l.textures.find(textures[i]);
        // Names without a texture are passed over silently, as OpenGL asks; 0 is among them.
        if (found == l.textures.end()) continue;
        if (l.attached) l.es.DeleteTextures(1, &found->second.es);
        // ES may give the same name to the next texture it makes. If it were still recorded as
        // applied, that new texture would seem to be bound already.
        if (l.applied.esTexture == found->second.es) l.applied.esTexture = 0;
        l.textures.erase(found);
        // Deleting the bound texture returns the binding to 0, as OpenGL defines it.
        if (l.attribs.boundTexture == textures[i]) l.attribs.boundTexture = 0;
    }
}

void glTexParameteri(GLenum target, GLenum pname, GLint param) {
    Layer& l = theLayer;
    if (refuseInBeginOrList("glTexParameteri inside a display list")) return;
    TextureObject* t = boundTextureObject();
    if (target != GL_TEXTURE_2D || t == nullptr) {
        unsupported(GL_INVALID_OPERATION, "texture parameters of no bound GL_TEXTURE_2D object");
        return;
    }
    if (pname != GL_TEXTURE_MIN_FILTER && pname != GL_TEXTURE_MAG_FILTER && pname != GL_TEXTURE_WRAP_S &&
        pname != GL_TEXTURE_WRAP_T) {
        setError(GL_INVALID_ENUM);
        return;
    }
    // ES 2 has no GL_CLAMP, so it is refused here rather than replaced by another wrapping that
    // would look different at the edges.
    if (param == GL_CLAMP) {
        unsupported(GL_INVALID_ENUM, "GL_CLAMP wrapping");
        return;
    }
    if (pname == GL_TEXTURE_MIN_FILTER) t->minFilter = param;
    // The parameter belongs to the texture object, so draws made before this call have to be sent
    // while the old value still holds.
    flushStream();
    l.es.BindTexture(GL_TEXTURE_2D, t->es);
    // The bind above went straight to ES; noting it keeps the record of the bound texture true for
    // the next draw.
    l.applied.esTexture = t->es;
    l.es.TexParameteri(GL_TEXTURE_2D, pname, param);
    checkEsError("glTexParameteri");
}

void glGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* params) {
    Layer& l = theLayer;
    if (refuseInBegin()) return;
    const bool width = pname == GL_TEXTURE_WIDTH;
    if (!width && pname != GL_TEXTURE_HEIGHT) {
        unsupported(GL_INVALID_ENUM, "glGetTexLevelParameteriv other than a width or height");
        return;
    }
    // Reports what the last proxy glTexImage2D found: the size asked for, or 0 if it was too
    // large.
    if (target == GL_PROXY_TEXTURE_2D) {
        *params = width ? l.proxyWidth : l.proxyHeight;
        return;
    }
    const TextureObject* t = boundTextureObject();
    // Sizes are kept for levels 0 to 15, the same range that glTexImage2D accepts, so the check
    // also guards the arrays below.
    if (target != GL_TEXTURE_2D || level < 0 || level >= 16) {
        setError(GL_INVALID_ENUM);
        return;
    }
    *params = t == nullptr ? 0 : (width ? t->levelWidth[level] : t->levelHeight[level]);
}

void glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
    Layer& l = theLayer;
    if (refuseInBeginOrList("glTexImage2D inside a display list")) return;
    const GLenum base = baseFormat(internalformat);
    const int components = componentsOf(format);
    // base and components are 0 for formats the layer does not take. As only single bytes pass,
    // GL_UNPACK_SWAP_BYTES has nothing to swap and is not consulted.
    if (base == 0 || components == 0 || type != GL_UNSIGNED_BYTE || border != 0) {
        unsupported(GL_INVALID_ENUM, "a texture image other than unsigned bytes without a border");
        return;
    }
    if (level < 0 || level >= 16 || width < 0 || height < 0) {
        setError(GL_INVALID_VALUE);
        return;
    }
    const bool fits = width <= l.maxTextureSize && height <= l.maxTextureSize;
    // A proxy asks only whether an image would fit, so nothing goes to ES. With a largest size of
    // 4096, an image of 8192 by 256 leaves 0 by 0, which is how the program learns that it is too
    // large.
    if (target == GL_PROXY_TEXTURE_2D) {
        l.proxyWidth = fits ? width : 0;
        l.proxyHeight = fits ? height : 0;
        return;
    }
    TextureObject* t = boundTextureObject();
    if (target != GL_TEXTURE_2D || t == nullptr || !l.attached) {
        unsupported(GL_INVALID_OPERATION, "a texture image for no bound GL_TEXTURE_2D object");
        return;
    }
    if (!fits) {
        setError(GL_INVALID_VALUE);
        return;
    }
    // ES 2 does not convert between formats on upload, and neither does the layer: GL_RGB8 given
    // as GL_RGB passes, GL_RGB8 given as GL_RGBA is refused.
    if (base != format) {
        unsupported(GL_INVALID_OPERATION, "a texture stored in another format than it is given in");
        return;
    }
    // Held draws that use this texture must still see its old image.
    flushStream();
    // Declared outside the condition, because the buffer has to live until TexImage2D has read it.
    // Null pixels stay null, which reserves the image without defining its contents.
    std::vector<unsigned char> tight;
    if (pixels != nullptr) {
        tight = unpackTight(static_cast<const unsigned char*>(pixels), width, height, components);
    }
    l.es.BindTexture(GL_TEXTURE_2D, t->es);
    l.applied.esTexture = t->es;
    l.es.TexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(base), width, height, 0, format, type,
                    pixels != nullptr ? tight.data() : nullptr);
    // ES 2 cannot be asked for the size of a level, so it is kept here for
    // glGetTexLevelParameteriv.
    t->levelWidth[level] = width;
    t->levelHeight[level] = height;
    checkEsError("glTexImage2D");
}

}  // extern "C"
