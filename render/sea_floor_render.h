// The sea floor in its unit-square coordinates: smooth-shaded triangles whose
// ambient colour carries the light ripples and the vessel's shadow, and the
// four side walls down to local height 0.
#pragma once

#include "sim/world.h"

// The grid's heights, normals and shadow, lit by ripples of the two phases.
void drawSeaFloorSurface(const SeaFloor& floor, float causticPhaseA, float causticPhaseB);

void drawSeaFloorWalls(const float* heights, int size);
