/*
 * Walks the whole world and program state and describes each broken rule as a line of text, so an
 * empty result means that the checks found nothing wrong. The entry point passes one report
 * through a series of checks: first a generic walk that looks for non-finite floats, then
 * hand-written ranges for particular fields. The checks only read the state and keep going after a
 * find, so one call can list several violations. Field names in the messages come either from
 * literals or from the walk's own descriptions, which are expanded to a slot, an element and an
 * axis.
 */
#include "tests/support/invariants.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "sim/tank.h"

namespace {

// The messages below spell these limits out as literal text, such as "in [-15.9, 15.9]", so a
// changed limit needs its wording changed too.
constexpr float kWallX = tank::kVesselWallX;
constexpr float kWallZ = tank::kVesselWallZ;
constexpr float kSurfaceCeiling = tank::kVesselCeilingY;
constexpr float kPitchLimit = 60.0f;
constexpr float kRollLimit = 45.0f;
constexpr float kPeriscopeMin = 1.5f;
constexpr float kPhaseWrap = 360.0f;
constexpr int kLastTurnAction = 30;
constexpr int kLastThrustAction = 45;
constexpr int kLongestSurfaceLife = 129;

struct Report {
    std::string text;

    void add(const std::string& field, const char* rule, double value) {
        // Nine significant digits are enough to tell any two different floats apart, so a value
        // just past its limit doesn't print as the limit itself.
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.9g", value);
        text += field + " = " + buf + ", expected " + rule + "\n";
    }
    void range(const char* field, double value, double lo, double hi, const char* rule) {
        // Written as a negated "inside" test because every ordered comparison with NaN is false: a
        // NaN is reported here, where "value < lo || value > hi" would let it through.
        if (!(value >= lo && value <= hi)) add(field, rule, value);
    }
    void flag(const std::string& field, int value) {
        if (value != 0 && value != 1) add(field, "0 or 1", value);
    }
};

// Branch-free scan of the exponent bits, so the soak can afford a check of
// every grid cell after every event; the slow loop only runs on a find.
bool allFinite(const float* first, int count) {
    std::uint32_t allOnes = 0;
    for (int i = 0; i < count; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, first + i, sizeof bits);
        // An exponent of all ones marks an infinity or a NaN. 1.0f is 0x3F800000 and adds 0;
        // infinity is 0x7F800000 and adds 1, which the OR then keeps to the end of the scan.
        allOnes |= static_cast<std::uint32_t>((bits & 0x7F800000u) == 0x7F800000u);
    }
    return allOnes == 0;
}

void checkFiniteFloats(const WorldState& w, const ProgramState& p, Report& r) {
    auto check = [&](const FieldName& name, const auto* first, int count) {
        using T = std::remove_const_t<std::remove_pointer_t<decltype(first)>>;
        // The walk hands over fields of several types, so the test is made at compile time and the
        // body vanishes for anything but float.
        if constexpr (std::is_same_v<T, float>) {
            if (allFinite(first, count)) return;
            for (int i = 0; i < count; ++i) {
                if (!std::isfinite(first[i])) {
                    r.add(describeField(name, i, count), "a finite number", first[i]);
                }
            }
        }
    };
    visitWorldFields(w, check);
    visitProgramFields(p, check);
}

void checkVessel(const WorldState& w, Report& r) {
    const Vessel& v = w.vessel;
    r.range("vessel.pos.x", v.pos.x, -kWallX, kWallX, "in [-15.9, 15.9]");
    r.range("vessel.pos.z", v.pos.z, -kWallZ, kWallZ, "in [-9.9, 9.9]");
    if (!(v.pos.y <= kSurfaceCeiling)) r.add("vessel.pos.y", "at most 14", v.pos.y);
    r.range("vessel.pitch", v.pitch, -kPitchLimit, kPitchLimit, "in [-60, 60]");
    r.range("vessel.roll", v.roll, -kRollLimit, kRollLimit, "in [-45, 45]");
    r.range("vessel.lastSideX", v.lastSideX, -1, 1, "-1, 0 or 1");
    r.range("vessel.lastSideY", v.lastSideY, -1, 1, "-1, 0 or 1");
    // z is held at -9.9 or more, so the vessel is never wholly behind the slab.
    r.range("vessel.lastSideZ", v.lastSideZ, 0, 1, "0 or 1");
}

void checkPeriscope(const WorldState& w, Report& r) {
    // The control step clamps against (13 - y) + 1 in double and stores a
    // float, so compare against the same bound rounded the same way.
    const float upper = std::max(kPeriscopeMin,
                                 static_cast<float>((13.0 - w.vessel.pos.y) + 1.0));
    // The upper bound moves with the vessel's height: at y = 10 it is 4, while at y = 14 the
    // formula gives 0 and the minimum takes over, leaving 1.5 as the only accepted length.
    const float length = w.periscope.length;
    if (!(length >= kPeriscopeMin && length <= upper)) {
        char rule[64];
        std::snprintf(rule, sizeof rule, "in [1.5, %.9g]", upper);
        r.add("periscope.length", rule, length);
    }
}

// A plain loop rather than strncmp: a fuzzing build hooks every strncmp
// call, and this one runs for every field after every tick.
bool startsWith(const char* text, const char* prefix) {
    // A text shorter than the prefix is no problem: its terminating zero differs from the prefix's
    // character, so the loop stops before reading past it.
    while (*prefix != '\0' && *text == *prefix) {
        ++text;
        ++prefix;
    }
    return *prefix == '\0';
}

void checkFlags(const WorldState& w, const ProgramState& p, Report& r) {
    // Every control field is a flag; taking them from the walk keeps a new
    // flag from slipping past.
    visitWorldFields(w, [&](const FieldName& name, const auto* first, int) {
        using T = std::remove_const_t<std::remove_pointer_t<decltype(first)>>;
        if constexpr (std::is_same_v<T, int>) {
            if (startsWith(name.path, "controls.")) r.flag(name.path, *first);
        }
    });
    r.flag("mouse.leftDown", p.mouse.leftDown);
    r.flag("mouse.middleDown", p.mouse.middleDown);
    r.flag("mouse.rightDown", p.mouse.rightDown);
    r.flag("autopilot.on", w.autopilot.on);
    r.flag("autopilot.startedByIdle", w.autopilot.startedByIdle);
    r.flag("autopilot.cameraTourOn", w.autopilot.cameraTourOn);
    r.flag("clock.fixedStep", p.clock.fixedStep);
    r.flag("paused", w.paused);
    r.flag("stepRequested", w.stepRequested);
    r.flag("sandTextureLoaded", p.sandTextureLoaded);
    r.flag("surfaceTextureLoaded", p.surfaceTextureLoaded);
    r.range("viewMode", w.viewMode, 0, 1, "0 or 1");
    // The two flags are tied together: startedByIdle may be 1 only while the autopilot is on,
    // though the autopilot may be on without it.
    if (w.autopilot.startedByIdle && !w.autopilot.on) {
        r.add("autopilot.startedByIdle", "0 while autopilot.on is 0", w.autopilot.startedByIdle);
    }
}

void checkCounters(const WorldState& w, Report& r) {
    r.range("autopilot.turnAction", w.autopilot.turnAction, 0, kLastTurnAction, "in [0, 30]");
    r.range("autopilot.thrustAction", w.autopilot.thrustAction, 0, kLastThrustAction,
            "in [0, 45]");
    if (w.idleTicks < 0) r.add("idleTicks", "0 or more", w.idleTicks);
    if (!(w.propeller.speed >= 0.0f)) r.add("propeller.speed", "0 or more", w.propeller.speed);
    r.range("bobPhase", w.bobPhase, 0.0, kPhaseWrap, "in [0, 360]");
    r.range("causticPhaseA", w.causticPhaseA, 0.0, kPhaseWrap, "in [0, 360]");
    r.range("causticPhaseB", w.causticPhaseB, 0.0, kPhaseWrap, "in [0, 360]");
}

void checkBubbles(const WorldState& w, Report& r) {
    r.range("bubbles.lastSlot", w.bubbles.lastSlot, 0, kBubbleSlots - 1, "in [0, 999]");
    for (int i = 0; i < kBubbleSlots; ++i) {
        const Bubble& b = w.bubbles.slots[i];
        if (b.active != 0 && b.active != 1) {
            r.add("bubbles.slots[" + std::to_string(i) + "].active", "0 or 1", b.active);
        }
        // Life is judged only for active slots; whatever an inactive one holds is ignored.
        if (b.active && (b.life < 0 || b.life > kLongestSurfaceLife)) {
            r.add("bubbles.slots[" + std::to_string(i) + "].life", "in [0, 129]", b.life);
        }
    }
}

void checkSeaFloor(const WorldState& w, Report& r) {
    const int n = w.seaFloor.size;
    r.range("seaFloor.size", n, 1, kGridCapacity, "in [1, 40]");
    // The size was reported just above, but it also bounds the loop below, so a bad one must stop
    // here before it is used to index the grid.
    if (n < 1 || n > kGridCapacity) return;
    // The cells in use are packed from the start of the array, n to a row, rather than spaced by
    // the grid's capacity.
    for (int i = 0; i < n * n; ++i) {
        // Shade only darkens.
        if (w.seaFloor.shadow[i] > 0.0f) {
            r.add("seaFloor.shadow[" + std::to_string(i) + "]", "0 or less", w.seaFloor.shadow[i]);
        }
    }
}

}  // namespace

// Fills the slot number into the first "[]" of the path, then adds an element index only if the
// field holds more than one element. For a vec3 field, index counts single floats: with path
// "a[].b", slot 7, count 12 and index 7, the element is 7 / 3 = 2 and the axis 7 % 3 = 1, giving
// "a[7].b[2].y".
std::string describeField(const FieldName& name, int index, int count) {
    std::string path = name.path;
    const std::size_t hole = path.find("[]");
    if (hole != std::string::npos) path.replace(hole, 2, "[" + std::to_string(name.slot) + "]");
    const int perElement = name.vec3 ? 3 : 1;
    if (count > perElement) path += "[" + std::to_string(index / perElement) + "]";
    if (name.vec3) path += std::string(".") + "xyz"[index % 3];
    return path;
}

std::string findInvariantViolations(const WorldState& w, const ProgramState& p, CheckPoint when) {
    Report r;
    checkFiniteFloats(w, p, r);
    checkVessel(w, r);
    // The periscope's limit depends on the vessel's current height and is enforced by the control
    // step, so it is checked only at the point after a tick.
    if (when == CheckPoint::AfterTick) checkPeriscope(w, r);
    checkFlags(w, p, r);
    checkCounters(w, r);
    checkBubbles(w, r);
    checkSeaFloor(w, r);
    return r.text;
}
