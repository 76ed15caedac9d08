/*
 * Drives the whole program with seeded random input, one simulation tick at a time. After a tick,
 * runSoak calls the caller's check, then either sits out a quiet spell or draws up to three
 * events, each delivered through deliverEvent and followed by another check. Choices come from one
 * SoakRandom passed by reference, so adding, dropping or reordering a draw changes everything a
 * seed produces after it. The world, program state, clock and quit handler are globals, so runs
 * must not overlap.
 */
#include "tests/app/soak_input.h"

#include <climits>

#include "app/events.h"
#include "app/frame_clock.h"
#include "app/input.h"
#include "app/program_state.h"
#include "app/scene_state.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace {

// At file scope because the quit handler is a plain function pointer and has no context argument
// to carry a counter.
std::uint64_t quitCount = 0;
void countQuit() { ++quitCount; }

// Pointer positions: mostly small moves from the last one, sometimes a wild
// jump, sometimes the very ends of the int range.
int pointerCoordinate(SoakRandom& r, int last) {
    switch (r.below(8)) {
        case 0:
            return r.anyInt();
        case 1:
            return r.below(2) ? INT_MAX : INT_MIN;
        default: {
            // The step is -20 to 20, added in long long because the last position may already be
            // an end of the int range: INT_MAX plus 5 would overflow an int, and here gives 0
            // instead.
            const long long moved = static_cast<long long>(last) + static_cast<int>(r.below(41)) - 20;
            if (moved > INT_MAX || moved < INT_MIN) return 0;
            return static_cast<int>(moved);
        }
    }
}

// Toolkit special-key numbers: the real ones (1 to 12, 100 to 120) most of
// the time, any byte often, any int now and then.
int specialKeyNumber(SoakRandom& r) {
    switch (r.below(10)) {
        case 0:
            return r.anyInt();
        case 1:
        case 2:
        case 3:
            return static_cast<int>(r.below(256));
        case 4:
        case 5:
            return 1 + static_cast<int>(r.below(12));
        default:
            return 100 + static_cast<int>(r.below(21));
    }
}

// Seven draws in eight give 0, 1 or 2; 0 is the quit entry, so quits come up regularly.
int menuValue(SoakRandom& r) {
    return r.below(8) == 0 ? r.anyInt() : static_cast<int>(r.below(3));
}

// Weights out of 100 per event kind, in enum order.
constexpr std::uint32_t kKindWeights[kSoakEventKinds] = {30, 25, 8, 8, 10, 12, 3, 2, 2};

SoakEventKind pickKind(SoakRandom& r) {
    // Takes each weight off the roll until it falls inside one: a roll of 60 becomes 30, then 5,
    // which is below 8 and picks kSoakSpecialDown. The weights must add up to 100; with a smaller
    // sum the leftover rolls would end as key presses.
    std::uint32_t roll = r.below(100);
    for (int k = 0; k < kSoakEventKinds; ++k) {
        if (roll < kKindWeights[k]) return static_cast<SoakEventKind>(k);
        roll -= kKindWeights[k];
    }
    return kSoakKeyDown;
}

// Through the program's one event path, as the toolkit's callbacks and the
// replays deliver them.
void deliver(SoakEventKind kind, SoakRandom& r) {
    using K = ReplayEventKind;
    switch (kind) {
        case kSoakKeyDown:
            deliverEvent(K::Keyboard, static_cast<int>(r.below(256)));
            break;
        case kSoakKeyUp:
            deliverEvent(K::KeyboardUp, static_cast<int>(r.below(256)));
            break;
        case kSoakSpecialDown:
            deliverEvent(K::Special, specialKeyNumber(r));
            break;
        case kSoakSpecialUp:
            deliverEvent(K::SpecialUp, specialKeyNumber(r));
            break;
        case kSoakMouse: {
            // Drawn into named values first because C++ leaves the evaluation order of call
            // arguments open; drawing inside the call could make one seed give different events on
            // different compilers.
            const int button = static_cast<int>(r.below(8));
            const int state = static_cast<int>(r.below(2));
            const int x = pointerCoordinate(r, program.mouse.x);
            const int y = pointerCoordinate(r, program.mouse.y);
            deliverEvent(K::Mouse, button, state, x, y);
            break;
        }
        case kSoakMotion: {
            const int x = pointerCoordinate(r, program.mouse.x);
            const int y = pointerCoordinate(r, program.mouse.y);
            deliverEvent(K::Motion, x, y);
            break;
        }
        case kSoakMenu:
            deliverEvent(K::Menu, menuValue(r));
            break;
        case kSoakPauseOrStep:
            deliverEvent(K::Keyboard, 13);  // Enter: pause, or one more step while paused
            break;
        case kSoakUnpauseOrDemo:
            deliverEvent(K::Keyboard, 8);  // Backspace: unpause, or toggle the demo
            break;
        case kSoakEventKinds:
            break;
    }
}

// Events before the next tick: none in most ticks, a burst of up to 3 in some.
int eventsThisTick(SoakRandom& r) {
    // Out of 100 rolls, 40 give no event, 35 one, 15 two and 10 three, about 0.95 events a tick.
    const std::uint32_t roll = r.below(100);
    if (roll < 40) return 0;
    if (roll < 75) return 1;
    if (roll < 90) return 2;
    return 3;
}

constexpr std::uint32_t kQuietSpellChance = 20000;  // one in this many ticks
// One tick past the idle limit, so even the shortest spell outlasts it; the spread adds 0 to 1499
// more.
constexpr std::uint32_t kQuietSpellMin = kIdleLimitTicks + 1;
constexpr std::uint32_t kQuietSpellSpread = 1500;

}  // namespace

std::uint64_t SoakRandom::next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint32_t SoakRandom::below(std::uint32_t n) {
    // Uses the high half of the draw; n must not be 0, as it is the divisor.
    return static_cast<std::uint32_t>((next() >> 32) % n);
}

int SoakRandom::anyInt() {
    switch (below(16)) {
        case 0:
            return INT_MIN;
        case 1:
            return INT_MAX;
        case 2:
            return 0;
        default:
            return static_cast<int>(static_cast<std::uint32_t>(next()));
    }
}

SoakCounts runSoak(const SoakOptions& options, SoakCheck check, void* context) {
    resetWorld();
    resetProgramState();
    initSceneState();
    startClock(kTickMs);

    void (*previousHandler)() = quitHandler;
    quitHandler = countQuit;
    quitCount = 0;

    SoakRandom r{options.seed};
    SoakCounts counts;
    std::uint64_t quietLeft = 0;
    bool keepGoing = true;
    while (keepGoing && counts.ticks < options.ticks) {
        // The tick runs before its events, so the first check sees the start-up scene after one
        // tick without input.
        simulationTick();
        ++counts.ticks;
        counts.ticksInDemo += world.autopilot.on ? 1 : 0;
        counts.ticksInBowView += world.viewMode == 1 ? 1 : 0;
        counts.ticksPaused += world.paused ? 1 : 0;
        keepGoing = check(true, context);

        if (quietLeft > 0) {
            // Nothing is drawn from the generator during a spell, but ticks are still counted and
            // checked.
            --quietLeft;
            continue;
        }
        if (r.below(kQuietSpellChance) == 0) {
            quietLeft = kQuietSpellMin + r.below(kQuietSpellSpread);
            ++counts.quietSpells;
            continue;
        }
        for (int n = eventsThisTick(r); keepGoing && n > 0; --n) {
            const SoakEventKind kind = pickKind(r);
            deliver(kind, r);
            ++counts.events;
            ++counts.byKind[kind];
            // Checking after each event ties a failure to that event, and a false result drops the
            // rest of the burst.
            keepGoing = check(false, context);
        }
    }
    counts.quits = quitCount;
    // Stopping early also leaves through here, since the loop ends by its condition and never
    // returns from inside.
    quitHandler = previousHandler;
    return counts;
}
