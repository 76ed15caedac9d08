#include "app/scene_state.h"

#include "sim/bubbles.h"
#include "sim/random.h"
#include "sim/world.h"
#include "terrain/terrain.h"

void initSceneState() {
    clearBubblePool();
    // Nothing draws before this, so every run draws the same sequence.
    seedRandom(0);
    world.seaFloor.size = kSeaFloorSize;
    generateSeaFloor(world.seaFloor.height, kSeaFloorSize, world.seaFloor.faceNormals,
                     world.seaFloor.vertexNormals, kSeaFloorBase, kSeaFloorRange);
}
