/*
 * Owns the world record; resetting it also clears the generated sea floor.
 */
#include "sim/world.h"

#include "sim/random.h"

WorldState world;

void resetWorld() {
    world = WorldState{};
    seedRandom(kRandomStateAtProcessStart);
}
