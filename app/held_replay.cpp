/*
 * Runs a replay script up to a chosen tick over repeated calls, with one shared record holding the
 * progress. askHeldReplay fills the record and must come first; runHeldReplay then loads the
 * script once and steps it on until it is done. A failed load ends the request as well.
 */
#include "app/held_replay.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "app/console_messages.h"
#include "app/replay_runner.h"
#include "replay/integer_text.h"
#include "replay/script.h"

namespace {

enum class HeldState { Asked, Replaying, Done, Failed };

struct HeldReplay {
    std::string path;
    std::int64_t tick = 0;  // the tick to hold, once bounded
    HeldState state = HeldState::Asked;
    ReplayScript script;
    ReplaySteps steps;
};
HeldReplay held;

constexpr std::chrono::milliseconds kSlice{20};

bool startHeldReplay() {
    std::string error;
    if (!readReplayScript(held.path, held.script, error)) {
        consoleWarning("thalassor: %s\n", error.c_str());
        held.state = HeldState::Failed;
        return false;
    }
    // A script whose last tick is 250000 can be held that far, while one that ends at 500 can
    // still be held up to 100000.
    const std::int64_t furthest = std::max({kHeldReplayTickLimit, held.script.lastTick,
                                            held.script.ticks});
    if (held.tick > furthest) {
        consoleWarning("thalassor: holding %s at tick %lld, the furthest it goes (not %lld)\n",
                       held.path.c_str(), static_cast<long long>(furthest),
                       static_cast<long long>(held.tick));
        held.tick = furthest;
    }
    beginReplaySteps(held.steps, held.tick);
    held.state = HeldState::Replaying;
    return true;
}

}  // namespace

void askHeldReplay(const char* script, const char* tick) {
    // A new request replaces the whole record, so no script, steps or state of an earlier one
    // remain.
    held = HeldReplay{};
    held.path = script;
    std::int64_t ticks = 0;
    if (tick != nullptr && !parseInteger(tick, 0, 100000000, ticks)) {
        consoleWarning("thalassor: the tick to hold at, '%s', is no number from 0 on\n", tick);
        ticks = 0;
    }
    held.tick = ticks;
}

bool runHeldReplay() {
    if (held.state == HeldState::Asked && !startHeldReplay()) return true;
    // Done and Failed both answer true, so a caller waiting for the end also stops after a failed
    // load; heldReplayTick tells the two apart.
    if (held.state != HeldState::Replaying) return true;
    const auto until = std::chrono::steady_clock::now() + kSlice;
    // Whole batches of ticks between looks at the clock: the replay is the
    // same however it is cut.
    while (!continueReplaySteps(held.steps, held.script, 256)) {
        // The time is checked only after a batch, so each call makes progress even on a slow
        // machine, and a slice can overrun by up to one batch.
        if (std::chrono::steady_clock::now() >= until) return false;
    }
    held.state = HeldState::Done;
    return true;
}

std::int64_t heldReplayTick() {
    if (held.state == HeldState::Failed) return -1;
    return held.state == HeldState::Asked ? 0 : held.steps.outcome.lastTick;
}
