// The world state as a JSON line: valid JSON whatever the state holds.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "app/scene_state.h"
#include "sim/world.h"
#include "replay/world_json.h"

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
    static std::string line(bool slots = true) {
        std::string out;
        WorldJsonOptions options;
        options.bubbleSlots = slots;
        options.shadow = true;
        appendWorldJson(out, 7, options);
        return out;
    }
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

}  // namespace
