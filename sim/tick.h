// One fixed simulation step of the whole scene.
#pragma once

constexpr int kIdleLimitTicks = 1500;  // 30 s of 20 ms ticks before the demo starts

void simulationTick();
