// The part of the scene initialisation that needs no window: the bubble pool
// cleared, the generator seeded with 0 and the 30 x 30 sea floor generated.
#pragma once

constexpr int kSeaFloorSize = 30;
constexpr float kSeaFloorBase = 2.0f;
constexpr float kSeaFloorRange = 1.3f;
constexpr int kTickMs = 20;

void initSceneState();
