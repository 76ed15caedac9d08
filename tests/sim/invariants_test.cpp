// The checker itself: it must see every field, and each planted fault must
// come back naming the field that holds it.
#include "tests/support/invariants.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <vector>

#include "app/program_state.h"
#include "app/scene_state.h"
#include "sim/tick.h"

namespace {

// The world and program records are globals that keep whatever the test before left in them, so
// each test starts by resetting both. GoogleTest runs SetUp again for every parameter of a
// parameterised suite, which keeps planted faults from adding up from one case to the next.
class StartedWorld : public ::testing::Test {
protected:
    void SetUp() override {
        resetWorld();
        resetProgramState();
        initSceneState();
        // The checks made at CheckPoint::AfterTick expect the state a tick leaves behind, such as
        // a periscope at least 1.5 long, so one tick runs before the test body.
        simulationTick();
    }
};

// Byte offsets of a record that its walk covers, counting each visit.
template <class Record, class Walk>
std::vector<int> coverage(Record& record, Walk walk) {
    // One counter per byte of the record: 0 marks a byte the walk missed, and 2 or more marks
    // fields that were visited twice or overlap.
    std::vector<int> hits(sizeof(Record), 0);
    const auto* base = reinterpret_cast<const unsigned char*>(&record);
    walk(record, [&](const FieldName&, auto* first, int count) {
        const auto* p = reinterpret_cast<const unsigned char*>(first);
        // The visitor gets a typed pointer and an element count, so a float pointer with count 3
        // stands for 12 bytes.
        const std::size_t bytes = sizeof(*first) * static_cast<std::size_t>(count);
        // The distance from the start of the record is used directly as an index, so a walk may
        // hand over only memory that lies inside that record.
        for (std::size_t i = 0; i < bytes; ++i) ++hits[static_cast<std::size_t>(p - base) + i];
    });
    return hits;
}

// Each byte walked once, but for the bytes [padFrom, padTo) never walked.
void expectWalkedOnce(const std::vector<int>& hits, std::size_t padFrom, std::size_t padTo,
                      const char* record) {
    for (std::size_t i = 0; i < hits.size(); ++i) {
        // The range is half open, so equal bounds mean that no byte is padding and all of them
        // must be counted once.
        const bool padding = i >= padFrom && i < padTo;
        EXPECT_EQ(hits[i], padding ? 0 : 1) << "byte " << i << " of the " << hits.size() << " of "
                                            << record << " is walked " << hits[i] << " times";
        if (hits[i] != (padding ? 0 : 1)) break;  // one message shows the hole
    }
}

TEST(InvariantWalk, CoversEveryByteOfTheWorldRecordOnce) {
    // Every field is four bytes wide: the record has no padding.
    const auto walk = [](WorldState& w, auto&& visit) { visitWorldFields(w, visit); };
    expectWalkedOnce(coverage(world, walk), 0, 0, "WorldState");
}

TEST(InvariantWalk, CoversEveryByteOfTheProgramRecordOnceExceptPadding) {
    // Only the addresses of the fields of p matter here. The walk's visitor counts bytes and never
    // reads a value, so p needs no set-up.
    ProgramState p;
    const auto walk = [](ProgramState& s, auto&& visit) { visitProgramFields(s, visit); };
    const auto* base = reinterpret_cast<const unsigned char*>(&p);
    // The only padding: after the one-byte clock.firstCall, up to clock.lastTime.
    const auto offset = [&](const void* field) {
        return static_cast<std::size_t>(static_cast<const unsigned char*>(field) - base);
    };
    // The gap is computed from the two fields around it, not written as numbers, so it follows the
    // layout the compiler picks. It relies on clock.lastTime being the next field after
    // clock.firstCall; a field put between them would be walked and so fail the test.
    expectWalkedOnce(coverage(p, walk), offset(&p.clock.firstCall) + 1, offset(&p.clock.lastTime),
                     "ProgramState");
}

TEST_F(StartedWorld, HoldAfterStartUpAndOneTick) {
    // AfterTick is the stricter of the two check points, as it adds the periscope check to those
    // made after an event.
    EXPECT_EQ(findInvariantViolations(world, program, CheckPoint::AfterTick), "");
}

// One row of the table below: a change to make in a valid state, the moment to check it, and the
// field the report must name. The row's name also becomes part of the test's name, so it must be
// unique and made of letters and digits.
struct PlantedFault {
    const char* name;
    std::function<void(WorldState&)> plant;
    CheckPoint when;
    const char* expectedField;  // empty: the checker must stay silent
    // Placed last and given a default that does nothing, so rows that touch just the world can
    // leave it out.
    std::function<void(ProgramState&)> plantProgram = [](ProgramState&) {};
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const PlantedFault& fault, std::ostream* os) { *os << fault.name; }

class PlantedFaults : public StartedWorld, public ::testing::WithParamInterface<PlantedFault> {};

// Each case starts from a state that passes the checks, so what the report says comes from the
// fault planted here.
TEST_P(PlantedFaults, AreReportedByFieldName) {
    const PlantedFault& fault = GetParam();
    fault.plant(world);
    fault.plantProgram(program);
    const std::string report = findInvariantViolations(world, program, fault.when);
    // A case at a permitted limit must give an entirely empty report. The other cases search for
    // the field name, so further lines about other fields do not fail them.
    if (*fault.expectedField == '\0') {
        EXPECT_EQ(report, "");
    } else {
        EXPECT_NE(report.find(fault.expectedField), std::string::npos)
            << "expected a line about " << fault.expectedField << ", got:\n" << report;
    }
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Several rows work in pairs around a limit: x = 15.9 is accepted and 15.91 is not. The array rows
// aim at the last element, where a walk that stops early would show: with kGridCells at 1600, face
// normal 2 * 1600 - 1 is 3199 and height cell 1600 - 1 is 1599. That height cell lies beyond the
// 30 by 30 cells in use, yet it must still be finite.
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
                         // The upper limit for the periscope is (13 - y) + 1, which is 4 at y =
                         // 10, so 4.01 is just too long. Setting y here keeps the case independent
                         // of the start position.
                         w.vessel.pos.y = 10.0f;
                         w.periscope.length = 4.01f;
                     },
                     CheckPoint::AfterTick, "periscope.length"},
        PlantedFault{"PeriscopeAtItsLimit",
                     [](WorldState& w) {
                         // The same height as in the case before gives the same limit of 4, and a
                         // length equal to it is allowed.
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
        PlantedFault{"MouseFlagNegative", [](WorldState&) {}, CheckPoint::AfterEvent,
                     "mouse.rightDown", [](ProgramState& p) { p.mouse.rightDown = -1; }},
        PlantedFault{"ClockFlagTwo", [](WorldState&) {}, CheckPoint::AfterEvent,
                     "clock.fixedStep", [](ProgramState& p) { p.clock.fixedStep = 2; }},
        PlantedFault{"TextureFlagTwo", [](WorldState&) {}, CheckPoint::AfterEvent,
                     "surfaceTextureLoaded", [](ProgramState& p) { p.surfaceTextureLoaded = 2; }},
        PlantedFault{"PauseFlagTwo", [](WorldState& w) { w.paused = 2; }, CheckPoint::AfterEvent,
                     "paused"},
        PlantedFault{"IdleDemoWithoutDemo",
                     [](WorldState& w) {
                         // Both values are valid flags on their own. Just the combination is
                         // wrong, so this reaches the rule that ties the two fields together.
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
    // The name is built during the walk and the pointer leads into the global world, so a fault
    // can be planted later without walking again.
    struct Site {
        std::string field;
        float* where;
    };
    std::vector<Site> sites;
    visitWorldFields(world, [&](const FieldName& name, auto* first, int count) {
        // Integer fields are dropped at compile time, since they cannot hold NaN.
        if constexpr (std::is_same_v<std::remove_pointer_t<decltype(first)>, float>) {
            for (int i = 0; i < count; ++i) {
                // Runs of up to three floats are taken whole, longer ones by their first three and
                // last three. In a grid of vectors that is the first and last vector; in the 1600
                // heights it is cells 0 to 2 and 1597 to 1599.
                if (count > 3 && i > 2 && i < count - 3) continue;
                sites.push_back({describeField(name, i, count), first + i});
            }
        }
    });
    // A thousand bubbles with six floats each make 6000, so a count above that shows that other
    // fields were reached as well.
    ASSERT_GT(sites.size(), 6000u) << "the walk should reach every bubble's six floats";
    for (const Site& site : sites) {
        // The old value goes back before the next site is tried, so there is one planted NaN in
        // the world at a time and a report cannot owe its line to an earlier one.
        const float saved = *site.where;
        *site.where = kNaN;
        const std::string report = findInvariantViolations(world, program, CheckPoint::AfterEvent);
        *site.where = saved;
        EXPECT_NE(report.find(site.field + " = nan"), std::string::npos)
            << "NaN planted in " << site.field << " gave:\n" << report;
    }
}

TEST(FieldNames, NameSlotsCellsAndComponents) {
    // A count of 3 is a single vector, so the name gets a component but no index.
    EXPECT_EQ(describeField(FieldName{"vessel.pos", -1, true, FieldTrace::State}, 1, 3), "vessel.pos.y");
    // The slot number fills the empty brackets in the path, while index 2 picks the component z.
    EXPECT_EQ(describeField(FieldName{"bubbles.slots[].vel", 42, true, FieldTrace::Bubbles}, 2, 3),
              "bubbles.slots[42].vel.z");
    // Float 7 of a run of vectors belongs to element 7 / 3 = 2 and component 7 % 3 = 1, which is
    // y.
    EXPECT_EQ(describeField(FieldName{"seaFloor.vertexNormals", -1, true, FieldTrace::SeaFloor}, 7, 3 * kGridCells),
              "seaFloor.vertexNormals[2].y");
    EXPECT_EQ(describeField(FieldName{"seaFloor.shadow", -1, false, FieldTrace::SeaFloor}, 44, kGridCells),
              "seaFloor.shadow[44]");
    EXPECT_EQ(describeField(FieldName{"wakeBudget", -1, false, FieldTrace::State}, 0, 1), "wakeBudget");
}

}  // namespace
