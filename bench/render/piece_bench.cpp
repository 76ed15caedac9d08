// Where a frame's time goes, with the world of a 3000-tick idle run (~650
// bubbles) at 640 x 480: the expensive pieces drawn one at a time, and
// benchmark-only variants of the bubble piece, each changing one thing.
// None of the variants is how the program draws except kAsDrawn; they exist
// only to tell the per-bubble costs apart.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "render/gl_headers.h"
#include "render/materials.h"
#include "render/meshes.h"
#include "render/scene.h"
#include "render/scene_pieces.h"
#include "sim/world.h"
#include "tools/render/render_setup.h"
#include "app/replay_runner.h"

namespace {

const std::string kTextureDir = THALASSOR_TEXTURE_DIR;

enum Variant {
    kAsDrawn,           // translate, call the list, translate back
    kPushPop,           // a saved and restored matrix instead of the way back
    kUnlit,             // lighting off
    kOpaque,            // blending off, depth writes on
    kNoTranslation,     // every bubble at the origin: the calls alone
    kTranslationsOnly,  // the two translations, nothing drawn
    kImmediateSphere,   // gluSphere per bubble instead of the list
    kOneTriangleList,   // a list of one triangle: the cost of a call itself
    kTriangleSphere,    // the same 6 x 6 sphere as one GL_TRIANGLES primitive
    kNothingButClear,   // the clear, view, lamps and list recording alone
};

// The 6 x 6 sphere of radius 0.1 as 72 triangles in one primitive, where
// gluSphere sends two fans and four quad strips.
void triangleSphere() {
    constexpr double kPi = 3.141592653589793;
    auto vertex = [](double theta, double phi) {
        const double x = std::sin(theta) * std::cos(phi), y = std::sin(theta) * std::sin(phi);
        const double z = std::cos(theta);
        glNormal3d(x, y, z);
        glVertex3d(0.1 * x, 0.1 * y, 0.1 * z);
    };
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) {
            const double t0 = kPi * i / 6, t1 = kPi * (i + 1) / 6;
            const double p0 = 2 * kPi * j / 6, p1 = 2 * kPi * (j + 1) / 6;
            vertex(t0, p0), vertex(t1, p0), vertex(t1, p1);
            vertex(t0, p0), vertex(t1, p1), vertex(t0, p1);
        }
    }
    glEnd();
}

void prepareIdleRun() {
    resetWorld();
    const ReplayScript noInput;
    runReplay(noInput, 3000, [](std::int64_t) {});
}

// The state the frame is in when it reaches the bubbles.
void beginBubblePiece(Variant variant) {
    beginSceneFrame(world);
    beginPiece();
    if (variant != kOpaque) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    }
    if (variant == kUnlit) glDisable(GL_LIGHTING);
    setMaterial(GL_FRONT_AND_BACK, bubbleMaterial);
    GLUquadric* quadric = gluNewQuadric();
    glNewList(kBubbleList, GL_COMPILE);
    if (variant == kOneTriangleList) {
        glBegin(GL_TRIANGLES);
        glNormal3f(0.0f, 0.0f, 1.0f);
        glVertex3f(0.0f, 0.0f, 0.0f);
        glVertex3f(0.1f, 0.0f, 0.0f);
        glVertex3f(0.0f, 0.1f, 0.0f);
        glEnd();
    } else if (variant == kTriangleSphere) {
        triangleSphere();
    } else {
        gluSphere(quadric, 0.1, 6, 6);
    }
    glEndList();
    gluDeleteQuadric(quadric);
}

void drawBubble(Variant variant, const Vec3& p, GLUquadric* quadric) {
    switch (variant) {
    case kPushPop:
        glPushMatrix();
        glTranslatef(p.x, p.y, p.z);
        glCallList(kBubbleList);
        glPopMatrix();
        break;
    case kNoTranslation:
        glCallList(kBubbleList);
        break;
    case kTranslationsOnly:
        glTranslatef(p.x, p.y, p.z);
        glTranslatef(-p.x, -p.y, -p.z);
        break;
    case kImmediateSphere:
        glTranslatef(p.x, p.y, p.z);
        gluSphere(quadric, 0.1, 6, 6);
        glTranslatef(-p.x, -p.y, -p.z);
        break;
    default:
        glTranslatef(p.x, p.y, p.z);
        glCallList(kBubbleList);
        glTranslatef(-p.x, -p.y, -p.z);
        break;
    }
}

void bubblePiece(benchmark::State& state) {
    const Variant variant = static_cast<Variant>(state.range(0));
    prepareIdleRun();
    RenderSetup setup;
    std::string error;
    if (!setUpRendering(kTextureDir, 640, 480, setup, error)) {
        state.SkipWithError(("no rendering context: " + error).c_str());
        return;
    }
    GLUquadric* quadric = gluNewQuadric();
    int drawn = 0;
    for (auto _ : state) {
        beginBubblePiece(variant);
        drawn = 0;
        if (variant != kNothingButClear) {
            for (const Bubble& bubble : world.bubbles.slots) {
                if (bubble.active == 0) continue;
                drawBubble(variant, bubble.pos, quadric);
                ++drawn;
            }
        }
        endSceneFrame();
        glFinish();
    }
    gluDeleteQuadric(quadric);
    state.counters["bubbles"] = drawn;
    tearDownRendering(setup);
}

BENCHMARK(bubblePiece)
    ->ArgName("variant")
    ->DenseRange(kAsDrawn, kNothingButClear)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One piece of the frame alone over the frame's base state (clear, view,
// lamps), drawn by the scene's own piece functions, so that the pieces'
// shares of the ~650-bubble frame can be read off side by side. kBaseOnly
// is what every piece's figure includes.
enum Piece { kBaseOnly, kSeaFloor, kVessel, kGlassAndWater, kSolidMeshes, kBubbles };

void drawPiece(Piece piece) {
    switch (piece) {
    case kSeaFloor:
        drawSeaFloor(world, true);
        break;
    case kVessel:
        drawVesselPiece(world);
        break;
    case kGlassAndWater:
        drawTransparentMesh(tankGlassMesh, glassMaterial);
        drawTransparentMesh(waterMesh, waterMaterial);
        break;
    case kSolidMeshes:
        drawTankBase();
        drawLid();
        drawOverhang();
        break;
    case kBubbles:
        drawBubbles(world.bubbles);
        break;
    case kBaseOnly:
        break;
    }
}

void framePiece(benchmark::State& state) {
    const Piece piece = static_cast<Piece>(state.range(0));
    prepareIdleRun();
    RenderSetup setup;
    std::string error;
    if (!setUpRendering(kTextureDir, 640, 480, setup, error)) {
        state.SkipWithError(("no rendering context: " + error).c_str());
        return;
    }
    for (auto _ : state) {
        beginSceneFrame(world);
        drawPiece(piece);
        endSceneFrame();
        glFinish();
    }
    tearDownRendering(setup);
}

BENCHMARK(framePiece)
    ->ArgName("piece")
    ->DenseRange(kBaseOnly, kBubbles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
