// A fresh world before each test: process-start values, then the scene state
// as start-up leaves it (sea floor generated from seed 0).
#pragma once

#include <gtest/gtest.h>

#include "app/scene_state.h"
#include "sim/tick.h"
#include "sim/world.h"

class FreshWorld : public ::testing::Test {
protected:
    void SetUp() override { resetWorld(); }
};

class StartedWorld : public ::testing::Test {
protected:
    void SetUp() override {
        resetWorld();
        initSceneState();
    }
};

inline void runSimulationTicks(int n) {
    for (int i = 0; i < n; ++i) simulationTick();
}
