#include <cstdint>
#include <vector>

#include "sim/autopilot.h"
#include "sim/random.h"
#include "tests/support/sim_fixture.h"

namespace {

class AutopilotStep : public StartedWorld {
protected:
    Autopilot& ap = world.autopilot;
};

// The state that the generator steps from to reach `next`.
std::uint32_t previousState(std::uint32_t next) {
    std::uint32_t inverse = 214013u;  // Newton's iteration for the inverse mod 2^32
    for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;
    return (next - 2531011u) * inverse;
}

int drawOf(std::uint32_t state) { return static_cast<int>((state >> 16) & 0x7FFF); }

bool switchPasses(int draw, double bound) { return draw * static_cast<double>(0.061037019f) < bound; }

// Seeds the generator so that the `first`-th and the next of the four switch
// draws pass their bounds (rare together; found by walking states whose
// first draw passes).
void seedForSwitchPair(int first, double boundA, double boundB) {
    for (std::uint32_t high = 0; high < 2; ++high) {
        for (std::uint32_t draw = 0; draw < 50; ++draw) {
            for (std::uint32_t low = 0; low < 65536; ++low) {
                const std::uint32_t a = (high << 31) | (draw << 16) | low;
                if (!switchPasses(drawOf(a), boundA)) continue;
                const std::uint32_t b = a * 214013u + 2531011u;
                if (!switchPasses(drawOf(b), boundB)) continue;
                std::uint32_t seed = previousState(a);
                for (int k = 0; k < first; ++k) seed = previousState(seed);
                seedRandom(seed);
                return;
            }
        }
    }
    FAIL() << "no state found";
}

// The draws the next n calls of randomInt would return, without taking them.
std::vector<int> peekDraws(int n) {
    const std::uint32_t saved = randomState();
    std::vector<int> draws;
    for (int i = 0; i < n; ++i) draws.push_back(randomInt());
    seedRandom(saved);
    return draws;
}

}  // namespace

TEST_F(AutopilotStep, FirstStepDrawsActionsDurationsSwitchesThenTargets) {
    const std::vector<int> d = peekDraws(11);
    autopilotStep();
    EXPECT_EQ(ap.turnAction, (d[0] * 30) / 32767);
    const int turnSpan = ap.turnAction > 6 ? 60 : 10;
    EXPECT_EQ(ap.turnTimer, 10 + (d[1] * turnSpan) / 32767);
    EXPECT_EQ(ap.thrustAction, (d[2] * 45) / 32767);
    EXPECT_EQ(ap.thrustTimer, 10 + (d[3] * 70) / 32767);
    // d[4..7] are the four switch draws; with the tour on in the orbit view
    // all three targets are redrawn, since the camera starts on them.
    EXPECT_FLOAT_EQ(ap.targetPitch, static_cast<float>(d[8] * 0.00061037019f));
    EXPECT_FLOAT_EQ(ap.targetYaw, static_cast<float>(d[9] * 0.010986663f));
    EXPECT_FLOAT_EQ(ap.targetDistance, static_cast<float>(25 + d[10] * 0.00045777764f));
    EXPECT_FLOAT_EQ(ap.pitchRate, -0.005f * 0.99f);
    EXPECT_FLOAT_EQ(ap.yawRate, -0.005f * 0.99f);
    EXPECT_FLOAT_EQ(ap.distanceRate, -0.002f * 0.99f);
}

TEST_F(AutopilotStep, ActionHoldsItsFlagForTimerMinusOneStepsThenDropsIt) {
    ap.turnAction = 8;  // turn left
    ap.turnTimer = 4;
    ap.thrustAction = 35;  // back
    ap.thrustTimer = 3;
    ap.cameraTourOn = 0;
    const int turnSeen[] = {1, 1, 1, 0};
    for (int step = 0; step < 4; ++step) {
        world.controls.turnLeft = 7;  // a value the step must overwrite
        autopilotStep();
        EXPECT_EQ(world.controls.turnLeft, turnSeen[step]) << "step " << step;
    }
    EXPECT_GE(ap.turnTimer, 10) << "a new attitude action was chosen in the fourth step";
}

TEST_F(AutopilotStep, IdleActionsDriveNoFlag) {
    const int idleTurns[] = {0, 27, 30};
    const int idleThrusts[] = {0, 41, 45};
    for (int t : idleTurns) {
        for (int s : idleThrusts) {
            resetWorld();
            initSceneState();
            ap.turnAction = t;
            ap.turnTimer = 5;
            ap.thrustAction = s;
            ap.thrustTimer = 5;
            autopilotStep();
            const ControlFlags& c = world.controls;
            EXPECT_EQ(c.pitchDown + c.pitchUp + c.turnLeft + c.turnRight + c.moveForward + c.moveBack, 0)
                << "turn action " << t << ", thrust action " << s;
        }
    }
}

TEST_F(AutopilotStep, TourStandsStillInTheBowView) {
    world.viewMode = 1;
    // A state whose switch draws do not reach the orbit-view bound: search a
    // seed so the first draws (after two for actions) are all large.
    ap.turnTimer = 5;
    ap.thrustTimer = 5;
    for (std::uint32_t seed = 1;; ++seed) {
        seedRandom(seed);
        const std::vector<int> d = peekDraws(4);
        bool quiet = true;
        for (int v : d) quiet = quiet && v * 0.061037019f >= 3.0;
        if (quiet) break;
    }
    const OrbitCamera before = world.orbit;
    const float rate = ap.pitchRate;
    autopilotStep();
    EXPECT_EQ(world.viewMode, 1);
    EXPECT_EQ(world.orbit.pitch, before.pitch);
    EXPECT_EQ(world.orbit.yaw, before.yaw);
    EXPECT_EQ(world.orbit.distance, before.distance);
    EXPECT_EQ(ap.pitchRate, rate);
}

TEST_F(AutopilotStep, LaterSwitchWinsWhenTwoPassInOneStep) {
    struct Case {
        const char* name;
        int first;
        double boundA, boundB;
        int viewMode, cameraTourOn;
    };
    const Case cases[] = {
        {"both view draws pass: bow view", 0, 3.0, 1.0, 1, 1},
        {"both tour draws pass: tour off", 2, 2.0, 2.0, 0, 0},
    };
    for (const Case& c : cases) {
        resetWorld();
        initSceneState();
        ap.turnTimer = 5;  // no action draws before the switches
        ap.thrustTimer = 5;
        world.viewMode = 1 - c.viewMode;
        ap.cameraTourOn = 1 - c.cameraTourOn;
        seedForSwitchPair(c.first, c.boundA, c.boundB);
        const std::vector<int> d = peekDraws(4);
        ASSERT_TRUE(switchPasses(d[c.first], c.boundA) && switchPasses(d[c.first + 1], c.boundB))
            << c.name;
        autopilotStep();
        if (c.first == 0) {
            EXPECT_EQ(world.viewMode, c.viewMode) << c.name;
        } else {
            EXPECT_EQ(ap.cameraTourOn, c.cameraTourOn) << c.name;
        }
    }
}
