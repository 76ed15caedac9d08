#include "app/held_replay.h"

#include <cstdint>
#include <string>

#include "app/console_messages.h"
#include "app/replay_runner.h"
#include "replay/integer_text.h"
#include "replay/script.h"

namespace {

struct HeldReplay {
    std::string script;
    std::int64_t tick = 0;
};
HeldReplay held;

}  // namespace

void askHeldReplay(const char* script, const char* tick) {
    held.script = script;
    std::int64_t ticks = 0;
    if (tick != nullptr && !parseInteger(tick, 0, 100000000, ticks)) {
        consoleWarning("thalassor: the tick to hold at, '%s', is no number from 0 on\n", tick);
        ticks = 0;
    }
    held.tick = ticks;
}

void runHeldReplay() {
    ReplayScript script;
    std::string error;
    if (!readReplayScript(held.script, script, error)) {
        consoleWarning("thalassor: %s\n", error.c_str());
        return;
    }
    runReplay(script, held.tick, [](std::int64_t) {});
}
