// Simulation costs: one tick with an empty and a full bubble pool, the
// sea-floor generation, a 500-tick catch-up after a stall, and one call of
// the correctly rounded sine and cosine.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/frame_clock.h"
#include "app/scene_state.h"
#include "sim/bubbles.h"
#include "sim/crmath.h"
#include "sim/random.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "terrain/terrain.h"

namespace {

// Live bubbles that stay free-floating (low in the tank, away from the
// overhang) so that the pool keeps its size while the benchmark runs.
void fillPool(int count) {
    resetWorld();
    initSceneState();
    for (int i = 0; i < count; ++i) {
        allocateBubble({static_cast<float>(i % 30) - 15.0f, 1.5f, static_cast<float>(i % 20) - 10.0f}, {});
    }
}

void BM_simulationTick(benchmark::State& state) {
    const int bubbles = static_cast<int>(state.range(0));
    fillPool(bubbles);
    int ticks = 0;
    for (auto _ : state) {
        simulationTick();
        if (++ticks == 100) {  // refill before any bubble could reach the surface
            state.PauseTiming();
            fillPool(bubbles);
            ticks = 0;
            state.ResumeTiming();
        }
    }
    state.counters["activeBubbles"] = countActiveBubbles();
}
BENCHMARK(BM_simulationTick)->Name("simulationTick")->Arg(0)->Arg(1000);

void BM_generateSeaFloor(benchmark::State& state) {
    for (auto _ : state) {
        seedRandom(0);
        generateSeaFloor(world.seaFloor.height, kSeaFloorSize, world.seaFloor.faceNormals,
                         world.seaFloor.vertexNormals, kSeaFloorBase, kSeaFloorRange);
        benchmark::DoNotOptimize(world.seaFloor.vertexNormals[0]);
    }
}
BENCHMARK(BM_generateSeaFloor)->Name("generateSeaFloor")->Unit(benchmark::kMicrosecond);

std::uint32_t fakeNow = 0;
std::uint32_t readFakeClock() { return fakeNow; }
void noRedraw() {}

// A 10 s stall: one idle call runs 500 ticks back to back. Starts from the
// steady-state scene of a long idle run.
void BM_catchUp500Ticks(benchmark::State& state) {
    const FrameClockHooks saved = frameClockHooks;
    frameClockHooks = {readFakeClock, noRedraw};
    resetWorld();
    initSceneState();
    for (int i = 0; i < 3000; ++i) simulationTick();
    startClock(kTickMs);
    onIdle();
    for (auto _ : state) {
        fakeNow += 10000;
        onIdle();
    }
    state.counters["activeBubbles"] = countActiveBubbles();
    frameClockHooks = saved;
}
BENCHMARK(BM_catchUp500Ticks)->Name("catchUp500Ticks")->Unit(benchmark::kMicrosecond);

// Angles as the simulation passes them (degrees times the float factor,
// within a few turns) and arguments spread evenly over [0, 400).
std::vector<double> trigArguments(bool simulationAngles) {
    std::vector<double> out(4096);
    std::uint64_t state = 12345;
    for (double& x : out) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const double unit = static_cast<double>(state >> 11) * 0x1p-53;
        x = simulationAngles ? static_cast<double>(static_cast<float>(unit * 2160.0 - 1080.0)) * 0.017453292f
                             : unit * 400.0;
    }
    return out;
}

// The cost of one call, sine and cosine alternating.
void BM_sinCos(benchmark::State& state) {
    const std::vector<double> arguments = trigArguments(state.range(0) == 0);
    std::size_t i = 0;
    for (auto _ : state) {
        const double x = arguments[i];
        benchmark::DoNotOptimize((i & 1) ? crmath::cos(x) : crmath::sin(x));
        i = (i + 1) & (arguments.size() - 1);
    }
}
BENCHMARK(BM_sinCos)->Name("sinCos")->ArgName("spread")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
