// The world state as a JSON line: valid JSON whatever the state holds.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "app/scene_state.h"
#include "replay/state_hash.h"
#include "replay/world_json.h"
#include "replay/program_record.h"
#include "sim/world_fields.h"

namespace {

// The bare words outside strings; valid JSON has only true, false and null.
std::string bareWords(const std::string& json) {
    std::string words;
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (std::isalpha(static_cast<unsigned char>(c)) && c != 'e') {
            std::size_t end = i;
            while (end < json.size() && std::isalpha(static_cast<unsigned char>(json[end]))) ++end;
            const std::string word = json.substr(i, end - i);
            if (word != "true" && word != "false" && word != "null") words += word + " ";
            i = end - 1;
        }
    }
    return words;
}

class WorldJson : public ::testing::Test {
protected:
    void SetUp() override {
        resetWorld();
        initSceneState();
    }
    std::string line(bool slots = true) const {
        std::string out;
        WorldJsonOptions options;
        options.bubbleSlots = slots;
        options.shadow = true;
        appendWorldJson(out, 7, program, options);
        return out;
    }
    // The writer takes the program's record as it is given, not the
    // program's own instance.
    ProgramState program;
};

TEST_F(WorldJson, NonFiniteValuesAreNamedStrings) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    world.vessel.pos = {inf, -inf, nan};
    world.vessel.pitch = -nan;
    world.orbit.yaw = -inf;
    world.wakeBudget = nan;
    world.bubbles.slots[3].active = 1;
    world.bubbles.slots[3].pos = {1.0f, nan, 2.0f};
    world.seaFloor.shadow[0] = inf;
    const std::string json = line();
    struct Case {
        const char* what;
        const char* text;
    };
    const Case cases[] = {
        {"vessel position", "\"pos\": [\"Infinity\", \"-Infinity\", \"NaN\"]"},
        {"a negative NaN", "\"pitch\": \"NaN\", \"heading\": 90"},
        {"orbit yaw", "\"yaw\": \"-Infinity\""},
        {"wake budget", "\"wakeBudget\": \"NaN\""},
        {"bubble sum", "\"sum\": [1, \"NaN\", 2]"},
        {"bubble slot", "[3, 1, \"NaN\", 2, 0, 0, 0, 0]"},
        {"shadow cell", "[0, 0, \"Infinity\"]"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(json.find(c.text), std::string::npos) << c.what << ": no " << c.text << " in\n"
                                                        << json;
    }
    EXPECT_EQ(bareWords(json), "") << json;
}

TEST_F(WorldJson, FiniteValuesKeepNineSignificantDigits) {
    world.vessel.pos = {-0.0f, std::numeric_limits<float>::max(), 1e-45f};
    world.vessel.pitch = 0.1f;
    world.orbit.yaw = -12345.678f;
    const std::string json = line(false);
    EXPECT_NE(json.find("\"pos\": [-0, 3.40282347e+38, 1.40129846e-45]"), std::string::npos)
        << json;
    EXPECT_NE(json.find("\"pitch\": 0.100000001"), std::string::npos) << json;
    EXPECT_NE(json.find("\"yaw\": -12345.6777"), std::string::npos) << json;
    EXPECT_EQ(bareWords(json), "") << json;
}

// The state line is written from the records' lists of fields, the world's
// and the program's: a change to any field they mark as traced changes the
// checkpoint hash, and a change to one they leave out does not. A writer
// that skipped a field, or printed one marked as left out, fails here by
// name.
TEST_F(WorldJson, EveryTracedFieldReachesTheHashAndNoOtherDoes) {
    constexpr int kSlot = 3;
    world.bubbles.slots[kSlot].active = 1;
    std::string scratch;
    const std::uint64_t before = stateHash(7, program, scratch);
    int traced = 0;
    auto check = [&](const FieldName& name, auto* first, int count) {
        if (name.slot >= 0 && name.slot != kSlot) return;
        if (name.trace == FieldTrace::SeaFloor) return;  // the tick-0 line's, not the hash's
        if (name.slot == kSlot && name.trace == FieldTrace::No) return;  // `active` itself
        // Every element of a run: a writer that printed only its first would pass otherwise.
        for (int i = 0; i < count; ++i) {
            const auto saved = first[i];
            first[i] = static_cast<std::remove_reference_t<decltype(first[i])>>(saved + 1);
            const std::uint64_t after = stateHash(7, program, scratch);
            first[i] = saved;
            const bool expected = name.trace != FieldTrace::No;
            EXPECT_EQ(after != before, expected)
                << name.path << " element " << i << (expected ? " is missing from" : " is in")
                << " the state line";
        }
        if (name.trace != FieldTrace::No) ++traced;
    };
    visitWorldFields(world, check);
    const int tracedInWorld = traced;
    visitProgramFields(program, check);
    EXPECT_GT(tracedInWorld, 0);
    EXPECT_GT(traced, tracedInWorld) << "the pointer is in the line";
    EXPECT_EQ(stateHash(7, program, scratch), before) << "the walk left a change behind";
}

}  // namespace
