// Every file of the replay fuzz corpus, seeds and the inputs of past finds,
// replayed through the same body the fuzzer runs. A find that is fixed stays
// fixed: its file stays in the corpus.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/key_bindings.h"
#include "fuzz/replay_input.h"

namespace {

std::vector<std::string> corpusFiles(const char* dir) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    }
    return files;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each file of a corpus folder with what the fuzz body made of it.
std::vector<std::pair<std::string, ReplayFuzzOutcome>> runCorpus(const char* dir) {
    std::vector<std::pair<std::string, ReplayFuzzOutcome>> runs;
    for (const std::string& path : corpusFiles(dir)) {
        const std::string bytes = readAll(path);
        runs.emplace_back(path, runReplayFuzzInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                   bytes.size()));
    }
    return runs;
}

TEST(ReplayFuzzCorpus, EveryFileRunsWithEveryInvariantHeld) {
    const auto runs = runCorpus(THALASSOR_REPLAY_CORPUS);
    ASSERT_FALSE(runs.empty()) << "no corpus in " << THALASSOR_REPLAY_CORPUS;
    for (const auto& [path, outcome] : runs) {
        EXPECT_TRUE(outcome.parsed) << path << ": " << outcome.parseError;
        EXPECT_EQ(outcome.violation, "") << path;
    }
}

// What long fuzz runs grew, minimised: mostly bytes that are no script,
// which must be refused with a reason; whatever parses must hold every
// invariant.
TEST(ReplayFuzzCorpus, EveryGrownInputIsRefusedWithAReasonOrHoldsEveryInvariant) {
    const auto runs = runCorpus(THALASSOR_REPLAY_GROWN);
    ASSERT_FALSE(runs.empty()) << "no corpus in " << THALASSOR_REPLAY_GROWN;
    for (const auto& [path, outcome] : runs) {
        if (!outcome.parsed) {
            EXPECT_NE(outcome.parseError, "") << path << " was refused without a reason";
        }
        EXPECT_EQ(outcome.violation, "") << path;
    }
}

// Found by the replay fuzzer: a special-key number near the top of the int
// range overflowed while being moved above the character codes.
TEST(SpecialKeyCodes, KeepTheLowEightBitsOfAnyKeyNumber) {
    struct Case {
        int key;
        unsigned char code;
    };
    const Case cases[] = {
        {1, 129},       {99, 227},        {100, 164},       {103, 167},
        {191, 255},     {192, 0},         {INT_MAX, 63},    {INT_MIN, 128},
        {-1, 127},      {INT_MAX - 63, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(specialKeyCode(c.key)), static_cast<int>(c.code))
            << "special key number " << c.key;
    }
}

TEST(ReplayFuzzCorpus, ARealRecordingVerifiesInTheFuzzBody) {
    // Cut from a session recorded by the real program: the fuzzer compares
    // checkpoints exactly as --verify does.
    const std::string bytes = readAll(std::string(THALASSOR_REPLAY_CORPUS) + "/recording_session.txt");
    const ReplayFuzzOutcome outcome =
        runReplayFuzzInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(outcome.parsed) << outcome.parseError;
    EXPECT_EQ(outcome.verified, 6u);
    EXPECT_EQ(outcome.violation, "");
}

TEST(ReplayFuzzCorpus, ARecordingTornInsideACheckpointVerifiesUpToIt) {
    // The same session cut inside '# state 100 ...', as a full disk leaves it.
    const std::string bytes =
        readAll(std::string(THALASSOR_REPLAY_CORPUS) + "/recording_torn_last_line.txt");
    const ReplayFuzzOutcome outcome =
        runReplayFuzzInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(outcome.parsed) << outcome.parseError;
    EXPECT_EQ(outcome.verified, 1u);
    EXPECT_EQ(outcome.violation, "");
}

TEST(ReplayFuzzBounds, LateEventsArePulledBackAndStillDelivered) {
    const std::string script = "9223372036854775807 keyboard 50\n";
    const ReplayFuzzOutcome outcome =
        runReplayFuzzInput(reinterpret_cast<const std::uint8_t*>(script.data()), script.size());
    ASSERT_TRUE(outcome.parsed) << outcome.parseError;
    EXPECT_EQ(outcome.events, 1u);
    EXPECT_EQ(outcome.ticks, kFuzzMaxTicks);
    EXPECT_EQ(outcome.violation, "");
}

}  // namespace
