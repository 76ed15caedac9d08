// The sea floor: a square height grid made once at start-up by recursive
// midpoint displacement, and its triangle and vertex normals. Draws from the
// shared generator; the number and order of draws is part of the result.
#pragma once

#include "sim/vec3.h"

constexpr float kUnsetHeight = -1.0f;  // marks an element without a height yet

// Fills the size x size grid (1 <= size <= 40; other sizes leave it
// untouched) and computes its normals. Takes exactly size * size draws.
void generateSeaFloor(float* grid, int size, Vec3* faceNormals, Vec3* vertexNormals, float base,
                      float range);

// Two unit normals per cell (elements 2 * (i * size + j) and + 1) and one per
// point, in the grid's unit-square coordinates.
void computeSeaFloorNormals(const float* heights, int size, Vec3* faceNormals, Vec3* vertexNormals);
