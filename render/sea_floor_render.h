// The sea floor in its unit-square coordinates: smooth-shaded triangles whose
// ambient colour carries the light ripples and the vessel's shadow, and the
// four side walls down to local height 0.
#pragma once

#include "sim/vec3.h"

// Reads the shadow grid and the two ripple phases from the world record.
void drawSeaFloorSurface(const float* heights, int size, const Vec3* vertexNormals);

void drawSeaFloorWalls(const float* heights, int size);
