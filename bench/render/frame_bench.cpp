// Time of one frame, drawScene and glFinish, on the headless software
// renderer, for the picture sizes and bubble populations the program meets.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/gl_headers.h"
#include "render/scene.h"
#include "sim/display_pose.h"
#include "sim/world.h"
#include "tools/render/render_setup.h"
#include "app/replay_runner.h"

namespace {

const std::string kTextureDir = THALASSOR_TEXTURE_DIR;

enum Population { kNoBubbles, kAfterIdleRun, kAllSlots };

constexpr std::int64_t kIdleRunTicks = 3000;

int countActive() {
    int n = 0;
    for (const Bubble& b : world.bubbles.slots) n += b.active != 0;
    return n;
}

// Every slot active, spread over the water so that the spheres cover as
// much of the picture as a full pool can.
void activateAllSlots() {
    for (int i = 0; i < kBubbleSlots; ++i) {
        Bubble& b = world.bubbles.slots[i];
        b.active = 1;
        b.pos = Vec3{-17.0f + 34.0f * (i % 20) / 19.0f, 3.0f + 10.0f * (i / 20 % 10) / 9.0f,
                     -11.0f + 22.0f * (i / 200) / 4.0f};
    }
}

// The world after start-up, after the idle run, or with the pool full.
void prepareWorld(Population population) {
    resetWorld();
    const ReplayScript noInput;
    runReplay(noInput, population == kNoBubbles ? 0 : kIdleRunTicks, [](std::int64_t) {});
    if (population == kAllSlots) activateAllSlots();
}

void frame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const Population population = static_cast<Population>(state.range(2));

    RenderSetup setup;
    std::string error;
    prepareWorld(population);
    if (!setUpRendering(kTextureDir, width, height, setup, error)) {
        state.SkipWithError(("no rendering context: " + error).c_str());
        return;
    }
    if (!setup.sandLoaded || !setup.surfaceLoaded) {
        state.SkipWithError(("textures missing in " + kTextureDir).c_str());
        tearDownRendering(setup);
        return;
    }
    for (auto _ : state) {
        refreshDisplayPose();
        drawScene(world, sceneTextures(setup));
        glFinish();
    }
    state.counters["bubbles"] = countActive();
    tearDownRendering(setup);
}

void frameCases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"width", "height", "population"});
    for (const auto& size : {std::pair<int, int>{640, 480}, std::pair<int, int>{1920, 1080}}) {
        for (Population p : {kNoBubbles, kAfterIdleRun, kAllSlots}) {
            b->Args({size.first, size.second, p});
        }
    }
    b->Unit(benchmark::kMillisecond);
    b->UseRealTime();  // the rasteriser's threads do most of the work
}

BENCHMARK(frame)->Apply(frameCases);

}  // namespace

BENCHMARK_MAIN();
