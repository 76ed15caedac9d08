// What the flight recorder adds to the program: one event line written
// through to its file, the frame hooks, and a checkpoint (the state line
// hashed) once every 50 ticks, for the bubble populations the program
// meets. Compared with a frame of 4 to 19 ms.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "app/program_state.h"
#include "app/recorder.h"
#include "app/scene_state.h"
#include "replay/state_hash.h"
#include "sim/bubbles.h"
#include "sim/tick.h"
#include "sim/display_pose.h"
#include "sim/world.h"

namespace {

enum Population { kStart, kAfterIdleRun, kAllSlots };

constexpr int kIdleRunTicks = 3000;

void prepareWorld(Population population) {
    resetWorld();
    resetProgramState();
    initSceneState();
    if (population == kStart) return;
    for (int i = 0; i < kIdleRunTicks; ++i) simulationTick();
    if (population == kAllSlots) {
        for (int i = 0; i < kBubbleSlots; ++i) world.bubbles.slots[i].active = 1;
    }
}

// A recording into a scratch file, past its size line, so that every line
// is written through as in a session.
struct ScratchRecording {
    std::string path;
    bool started = false;

    explicit ScratchRecording(benchmark::State& state) {
        std::error_code ec;
        path = (std::filesystem::temp_directory_path(ec) /
                ("thalassor-recorder-bench-" + std::to_string(std::random_device{}()) + ".txt"))
                   .string();
        std::string error;
        started = startRecording(path, error);
        if (!started) {
            state.SkipWithError(("cannot record: " + error).c_str());
            return;
        }
        recordFrame(false);  // the size line, as the first frame writes it
    }
    ~ScratchRecording() {
        if (started) finishRecording();
        std::remove(path.c_str());
    }
};

void recordEventLine(benchmark::State& state) {
    prepareWorld(kStart);
    ScratchRecording recording(state);
    if (!recording.started) return;
    for (auto _ : state) recordEvent(ReplayEventKind::Motion, 312, 207);
}
BENCHMARK(recordEventLine);

// A frame's refresh and its record, where the refresh left the displayed
// pose as it was, as it does while the scene runs.
void recordFrameHooks(benchmark::State& state) {
    prepareWorld(kStart);
    ScratchRecording recording(state);
    if (!recording.started) return;
    for (auto _ : state) recordFrame(refreshDisplayPose());
}
BENCHMARK(recordFrameHooks);

// Fifty ticks as the recorder sees them: forty-nine counted, one checkpoint.
void record50Ticks(benchmark::State& state) {
    const Population population = static_cast<Population>(state.range(0));
    prepareWorld(population);
    ScratchRecording recording(state);
    if (!recording.started) return;
    for (auto _ : state) {
        for (std::int64_t i = 0; i < kCheckpointTicks; ++i) recordTickRan();
    }
    state.counters["bubbles"] = countActiveBubbles();
    std::string line;
    writeStateLine(line, 0, program);
    state.counters["stateLineBytes"] = static_cast<double>(line.size());
}
BENCHMARK(record50Ticks)->ArgName("population")->Arg(kStart)->Arg(kAfterIdleRun)->Arg(kAllSlots);

}  // namespace

BENCHMARK_MAIN();
