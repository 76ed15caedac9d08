// libFuzzer target: arbitrary bytes as a replay script, run through the
// simulation; a broken invariant aborts, so the fuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "fuzz/replay_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ReplayFuzzOutcome outcome = runReplayFuzzInput(data, size);
    if (!outcome.violation.empty()) {
        std::fprintf(stderr, "invariant broken %s\n", outcome.violation.c_str());
        std::abort();
    }
    return 0;
}
