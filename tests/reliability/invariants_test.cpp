// The checker itself: it must see every field, and each planted fault must
// come back naming the field that holds it.
#include "tests/reliability/invariants.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <vector>

#include "app/scene_state.h"
#include "sim/tick.h"

namespace {

// Checks the checker: that the field walk reaches the whole world record, and that
// findInvariantViolations reports a planted fault under the right field name. The coverage test
// needs only the record's layout, while the fault tests start from a world that has been reset,
// set up and ticked once. They work on the one global world, so the fixture prepares it anew
// before each of its tests. The sweep over float fields plants many values within a single test
// and therefore restores each one itself.
class StartedWorld : public ::testing::Test {
protected:
    // The tick comes last because some faults are judged with AfterTick, which is meant for a
    // state that a tick has just produced.
    void SetUp() override {
        resetWorld();
        initSceneState();
        simulationTick();
    }
};

// Byte offsets of the record that the walk covers, counting each visit.
std::vector<int> coverage(WorldState& w) {
    // One counter per byte of the record. A visit marks sizeof(*first) * count bytes from its
    // offset, so a Vec3 raises twelve counters by one. A field left out of the walk stays at 0,
    // and one walked twice shows 2.
    std::vector<int> hits(sizeof(WorldState), 0);
    const auto* base = reinterpret_cast<const unsigned char*>(&w);
    // The visitor is generic since the walk passes pointers of several types, and the pointer's
    // type is what gives the element size.
    visitWorldFields(w, [&](const FieldName&, auto* first, int count) {
        const auto* p = reinterpret_cast<const unsigned char*>(first);
        const std::size_t bytes = sizeof(*first) * static_cast<std::size_t>(count);
        for (std::size_t i = 0; i < bytes; ++i) ++hits[static_cast<std::size_t>(p - base) + i];
    });
    return hits;
}

TEST(InvariantWalk, CoversEveryByteOfTheWorldRecordOnceExceptPadding) {
    // Only addresses matter here, so the world needs no start-up.
    const std::vector<int> hits = coverage(world);
    const auto* base = reinterpret_cast<const unsigned char*>(&world);
    // The only padding: after the one-byte clock.firstCall, up to clock.lastTime.
    const std::size_t padFrom =
        static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&world.clock.firstCall) - base) + 1;
    const std::size_t padTo =
        static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&world.clock.lastTime) - base);
    for (std::size_t i = 0; i < hits.size(); ++i) {
        // The padding is a half-open range. Were firstCall at offset 100 and lastTime at 104,
        // bytes 101 to 103 would be expected unwalked. Padding that a new field brings in
        // elsewhere makes this test fail until it is allowed for here.
        const bool padding = i >= padFrom && i < padTo;
        EXPECT_EQ(hits[i], padding ? 0 : 1)
            << "byte " << i << " of " << sizeof(WorldState) << " is walked " << hits[i] << " times";
        if (hits[i] != (padding ? 0 : 1)) break;  // one message shows the hole
    }
}

// The baseline for the planted faults: if the untouched world already broke an invariant, the
// cases that expect silence would fail whatever they planted.
TEST_F(StartedWorld, HoldAfterStartUpAndOneTick) {
    EXPECT_EQ(findInvariantViolations(world, CheckPoint::AfterTick), "");
}

// One deliberate change to a started world and the field the report should name. plant may set
// more than one field, as some rules tie two together.
struct PlantedFault {
    const char* name;
    std::function<void(WorldState&)> plant;
    CheckPoint when;
    const char* expectedField;  // empty: the checker must stay silent
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const PlantedFault& fault, std::ostream* os) { *os << fault.name; }

// Each parameter runs as its own test with a fresh SetUp, so plant does not have to undo its
// change.
class PlantedFaults : public StartedWorld, public ::testing::WithParamInterface<PlantedFault> {};

TEST_P(PlantedFaults, AreReportedByFieldName) {
    const PlantedFault& fault = GetParam();
    fault.plant(world);
    const std::string report = findInvariantViolations(world, fault.when);
    // A silent case demands an empty report. A faulty one only searches for the field's name, so
    // further lines in the report do no harm.
    if (*fault.expectedField == '\0') {
        EXPECT_EQ(report, "");
    } else {
        EXPECT_NE(report.find(fault.expectedField), std::string::npos)
            << "expected a line about " << fault.expectedField << ", got:\n" << report;
    }
}

// NaN makes any ordering comparison false, so a plain range test such as x < low || x > high lets
// it through; it needs a check of its own.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Some limits are tested from both sides: x = 15.9 is silent and 15.91 is reported. Indices aim at
// the ends of arrays: 2 * kGridCells - 1 = 3199 is the last face normal and 1599 the last height
// cell, while lastSlot = 1000 is one past slot 999. The first string also becomes part of the
// test's name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Checker, PlantedFaults,
    ::testing::Values(
        PlantedFault{"PastEastWall", [](WorldState& w) { w.vessel.pos.x = 15.91f; },
                     CheckPoint::AfterEvent, "vessel.pos.x"},
        PlantedFault{"OnEastWall", [](WorldState& w) { w.vessel.pos.x = 15.9f; },
                     CheckPoint::AfterEvent, ""},
        PlantedFault{"PastWestWall", [](WorldState& w) { w.vessel.pos.x = -16.0f; },
                     CheckPoint::AfterEvent, "vessel.pos.x"},
        PlantedFault{"PastFrontWall", [](WorldState& w) { w.vessel.pos.z = -9.91f; },
                     CheckPoint::AfterEvent, "vessel.pos.z"},
        PlantedFault{"AboveSurface", [](WorldState& w) { w.vessel.pos.y = 14.01f; },
                     CheckPoint::AfterEvent, "vessel.pos.y"},
        PlantedFault{"NoseTooFarDown", [](WorldState& w) { w.vessel.pitch = 60.5f; },
                     CheckPoint::AfterEvent, "vessel.pitch"},
        PlantedFault{"RolledTooFar", [](WorldState& w) { w.vessel.roll = -45.5f; },
                     CheckPoint::AfterEvent, "vessel.roll"},
        PlantedFault{"BehindTheSlab", [](WorldState& w) { w.vessel.lastSideZ = -1; },
                     CheckPoint::AfterEvent, "vessel.lastSideZ"},
        PlantedFault{"PeriscopeTooShort", [](WorldState& w) { w.periscope.length = 1.4f; },
                     CheckPoint::AfterTick, "periscope.length"},
        PlantedFault{"PeriscopeAboveWater",
                     [](WorldState& w) {
                         // The length allowed depends on the vessel's height, so both are set: 10
                         // + 4.01 = 14.01 is just above the 14 that the next case accepts.
                         w.vessel.pos.y = 10.0f;
                         w.periscope.length = 4.01f;
                     },
                     CheckPoint::AfterTick, "periscope.length"},
        PlantedFault{"PeriscopeAtItsLimit",
                     [](WorldState& w) {
                         // 10 and 4 are exact in binary floating point, so their sum is exactly 14
                         // and rounding can't decide this case.
                         w.vessel.pos.y = 10.0f;
                         w.periscope.length = 4.0f;
                     },
                     CheckPoint::AfterTick, ""},
        // A drag moves the vessel without the clamp; only ticks are held to it.
        PlantedFault{"PeriscopeAfterADrag", [](WorldState& w) { w.periscope.length = 0.0f; },
                     CheckPoint::AfterEvent, ""},
        PlantedFault{"ThirdView", [](WorldState& w) { w.viewMode = 2; }, CheckPoint::AfterEvent,
                     "viewMode"},
        PlantedFault{"ControlFlagTwo", [](WorldState& w) { w.controls.periscopeTurnNeg = 2; },
                     CheckPoint::AfterEvent, "controls.periscopeTurnNeg"},
        PlantedFault{"MouseFlagNegative", [](WorldState& w) { w.mouse.rightDown = -1; },
                     CheckPoint::AfterEvent, "mouse.rightDown"},
        PlantedFault{"PauseFlagTwo", [](WorldState& w) { w.paused = 2; }, CheckPoint::AfterEvent,
                     "paused"},
        PlantedFault{"IdleDemoWithoutDemo",
                     [](WorldState& w) {
                         // Each flag has a legal value on its own; the fault is the pair. Setting
                         // both keeps the case independent of what start-up leaves.
                         w.autopilot.on = 0;
                         w.autopilot.startedByIdle = 1;
                     },
                     CheckPoint::AfterEvent, "autopilot.startedByIdle"},
        PlantedFault{"SlotPastPool", [](WorldState& w) { w.bubbles.lastSlot = 1000; },
                     CheckPoint::AfterEvent, "bubbles.lastSlot"},
        PlantedFault{"BubbleActiveTwo", [](WorldState& w) { w.bubbles.slots[999].active = 2; },
                     CheckPoint::AfterEvent, "bubbles.slots[999].active"},
        PlantedFault{"NaNBubbleSpeed",
                     [](WorldState& w) { w.bubbles.slots[17].vel.x = kNaN; },
                     CheckPoint::AfterEvent, "bubbles.slots[17].vel.x"},
        PlantedFault{"InfiniteFaceNormal",
                     [](WorldState& w) { w.seaFloor.faceNormals[2 * kGridCells - 1].z = -kInf; },
                     CheckPoint::AfterEvent, "seaFloor.faceNormals[3199].z"},
        PlantedFault{"NaNUnusedHeightCell",
                     [](WorldState& w) { w.seaFloor.height[kGridCells - 1] = kNaN; },
                     CheckPoint::AfterEvent, "seaFloor.height[1599]"},
        PlantedFault{"BrightShadow", [](WorldState& w) { w.seaFloor.shadow[31] = 0.5f; },
                     CheckPoint::AfterEvent, "seaFloor.shadow[31]"},
        PlantedFault{"TurnActionPastTable", [](WorldState& w) { w.autopilot.turnAction = 31; },
                     CheckPoint::AfterEvent, "autopilot.turnAction"},
        PlantedFault{"PhaseNotWrapped", [](WorldState& w) { w.causticPhaseB = 360.5f; },
                     CheckPoint::AfterEvent, "causticPhaseB"}),
    [](const ::testing::TestParamInfo<PlantedFault>& info) { return info.param.name; });

// Every float the walk reaches is checked for NaN and infinity: plant one in
// each scalar field and the first and last element of each grid.
TEST_F(StartedWorld, ReportNonFiniteValueInEveryFloatField) {
    // The address is kept with the name so that values can be changed after the walk; it stays
    // valid because world does not move.
    struct Site {
        std::string field;
        float* where;
    };
    std::vector<Site> sites;
    visitWorldFields(world, [&](const FieldName& name, auto* first, int count) {
        // Fields of other types are dropped at compile time, as an integer can't hold a NaN.
        if constexpr (std::is_same_v<std::remove_pointer_t<decltype(first)>, float>) {
            for (int i = 0; i < count; ++i) {
                // Keeps three elements at each end, which is one whole Vec3 or three plain cells.
                // For the 4800 floats of vertexNormals that is 0 to 2 and 4797 to 4799, cells 0
                // and 1599. Runs of up to three are kept whole.
                if (count > 3 && i > 2 && i < count - 3) continue;
                sites.push_back({describeField(name, i, count), first + i});
            }
        }
    });
    // Six floats in each of 1000 slots make 6000, and the other fields must push the count past
    // it. Without this, a walk that found nothing would let the loop below pass untested.
    ASSERT_GT(sites.size(), 6000u) << "the walk should reach every bubble's six floats";
    for (const Site& site : sites) {
        // The old value goes back before the next site is tried, so each report comes from a
        // single NaN.
        const float saved = *site.where;
        *site.where = kNaN;
        // AfterEvent leaves out the periscope's bound, yet a NaN in its length must still be
        // reported.
        const std::string report = findInvariantViolations(world, CheckPoint::AfterEvent);
        *site.where = saved;
        EXPECT_NE(report.find(site.field + " = nan"), std::string::npos)
            << "NaN planted in " << site.field << " gave:\n" << report;
    }
}

TEST(FieldNames, NameSlotsCellsAndComponents) {
    EXPECT_EQ(describeField(FieldName{"vessel.pos", -1, true, FieldTrace::State}, 1, 3), "vessel.pos.y");
    EXPECT_EQ(describeField(FieldName{"bubbles.slots[].vel", 42, true, FieldTrace::Bubbles}, 2, 3),
              "bubbles.slots[42].vel.z");
    // The index counts floats over the whole grid: 7 / 3 = 2 gives the cell and 7 % 3 = 1 the
    // component y.
    EXPECT_EQ(describeField(FieldName{"seaFloor.vertexNormals", -1, true, FieldTrace::SeaFloor}, 7, 3 * kGridCells),
              "seaFloor.vertexNormals[2].y");
    EXPECT_EQ(describeField(FieldName{"seaFloor.shadow", -1, false, FieldTrace::SeaFloor}, 44, kGridCells),
              "seaFloor.shadow[44]");
    EXPECT_EQ(describeField(FieldName{"wakeBudget", -1, false, FieldTrace::State}, 0, 1), "wakeBudget");
}

}  // namespace
