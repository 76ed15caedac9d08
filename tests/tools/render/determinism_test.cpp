// The same input gives the same run: byte-identical traces and pictures from
// separate processes, the same states and frames when a run is repeated in
// one process, and the same idle run every time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "app/program_state.h"
#include "app/replay_runner.h"
#include "tools/render/render_setup.h"
#include "sim/world.h"
#include "replay/world_json.h"

namespace {

const std::string kScripts = THALASSOR_DETERMINISM_SCRIPTS;

struct CommandResult {
    int status = -1;
    std::string out;
};

CommandResult runCommand(const std::string& command) {
    CommandResult result;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) result.out.append(buf, n);
    result.status = pclose(pipe);
    return result;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Index of the first differing byte, for a message that says where.
std::size_t firstDifference(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

struct TraceCase {
    const char* script;
    int ticks;
    int every;  // a line every this many ticks
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.script; }

class TraceRuns : public ::testing::TestWithParam<TraceCase> {};

TEST_P(TraceRuns, AreByteIdenticalRunAfterRun) {
    const TraceCase& c = GetParam();
    const std::string command = std::string("'") + THALASSOR_TRACE_TOOL + "' --ticks " +
                                std::to_string(c.ticks) + " --every " + std::to_string(c.every) +
                                " --bubbles --terrain '" + kScripts +
                                "/" + c.script + "'";
    const CommandResult first = runCommand(command);
    const CommandResult second = runCommand(command);
    ASSERT_EQ(first.status, 0) << command;
    ASSERT_EQ(second.status, 0) << command;
    // Tick 0 and every c.every-th tick: the whole run was traced.
    ASSERT_EQ(std::count(first.out.begin(), first.out.end(), '\n'), c.ticks / c.every + 1);
    EXPECT_TRUE(first.out == second.out)
        << "traces of " << c.script << " differ first at byte " << firstDifference(first.out, second.out)
        << " of " << first.out.size();
}

INSTANTIATE_TEST_SUITE_P(Scripts, TraceRuns,
                         ::testing::Values(TraceCase{"everything.txt", 400, 1},
                                           // Long enough for the idle demo and its camera tour.
                                           TraceCase{"no_input.txt", 2200, 10}),
                         [](const ::testing::TestParamInfo<TraceCase>& info) {
                             const std::string name = info.param.script;
                             return name == "everything.txt" ? std::string("EveryEvent")
                                                             : std::string("NoInput");
                         });

bool loadScript(const char* name, ReplayScript& script) {
    std::string error;
    const bool ok = readReplayScript(kScripts + "/" + name, script, error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

// The whole state after every tick of one replay, as the trace prints it.
std::string replayStates(const ReplayScript& script, int ticks) {
    resetWorld();
    resetProgramState();
    std::string states;
    WorldJsonOptions options;
    options.bubbleSlots = true;
    options.shadow = true;
    runReplay(script, ticks, [&](std::int64_t tick) {
        appendWorldJson(states, tick, program, options);
        states += '\n';
    });
    return states;
}

// A second replay in the same process finds nothing left over from the first.
TEST(RepeatedReplay, GivesTheSameStatesInOneProcess) {
    ReplayScript script;
    ASSERT_TRUE(loadScript("everything.txt", script));
    const std::string first = replayStates(script, 400);
    const std::string second = replayStates(script, 400);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == second) << "states differ first at byte " << firstDifference(first, second);
}

constexpr int kFrameWidth = 160;
constexpr int kFrameHeight = 120;

class RepeatedFrames : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ready = setUpRendering(THALASSOR_TEXTURE_FILES, kFrameWidth, kFrameHeight, setup, error);
        ASSERT_TRUE(ready) << error;
        ASSERT_TRUE(setup.sandLoaded && setup.surfaceLoaded)
            << "texture files expected in " << THALASSOR_TEXTURE_FILES;
    }
    void TearDown() override {
        if (ready) tearDownRendering(setup);
    }

    // Replays from a fresh world and program record; the set-up's texture
    // flags draw it.
    RgbaImage frameAfter(const ReplayScript& script, int ticks) {
        resetWorld();
        resetProgramState();
        runReplay(script, ticks, [](std::int64_t) {});
        RgbaImage image;
        renderFrame(setup, kFrameWidth, kFrameHeight, image);
        return image;
    }

    RenderSetup setup;
    bool ready = false;
};

TEST_F(RepeatedFrames, SameStateDrawsTheSameBytesTwice) {
    ReplayScript script;
    ASSERT_TRUE(loadScript("everything.txt", script));
    const RgbaImage first = frameAfter(script, 120);
    RgbaImage again;
    renderFrame(setup, kFrameWidth, kFrameHeight, again);
    const RgbaImage replayed = frameAfter(script, 120);
    ASSERT_EQ(first.pixels.size(), static_cast<std::size_t>(kFrameWidth * kFrameHeight * 4));
    const std::string a(first.pixels.begin(), first.pixels.end());
    const std::string b(again.pixels.begin(), again.pixels.end());
    const std::string c(replayed.pixels.begin(), replayed.pixels.end());
    EXPECT_TRUE(a == b) << "the frame drawn twice differs first at byte " << firstDifference(a, b);
    EXPECT_TRUE(a == c) << "the replayed frame differs first at byte " << firstDifference(a, c);
}

// Separate processes, through the render tool and its PNG files.
TEST(RenderToolRuns, WriteByteIdenticalPicturesRunAfterRun) {
    std::string pictures[2];
    for (int run = 0; run < 2; ++run) {
        char dir[] = "/tmp/thalassor-determinism-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        const std::string png = std::string(dir) + "/frame.png";
        const std::string command = std::string("'") + THALASSOR_RENDER_TOOL +
                                    "' --ticks 300 --size 160x120 --textures '" +
                                    THALASSOR_TEXTURE_FILES + "' --out '" + png + "' '" + kScripts +
                                    "/everything.txt' 2>&1";
        const CommandResult result = runCommand(command);
        EXPECT_EQ(result.status, 0) << command << "\n" << result.out;
        pictures[run] = readFile(png);
        std::remove(png.c_str());
        rmdir(dir);
    }
    ASSERT_FALSE(pictures[0].empty()) << "no picture written";
    EXPECT_TRUE(pictures[0] == pictures[1])
        << "pictures differ first at byte " << firstDifference(pictures[0], pictures[1]);
}

}  // namespace
