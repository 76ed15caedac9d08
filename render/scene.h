// One complete frame: clear, global state, view, lamps, then the scene
// pieces in a fixed order, each from the same saved base state.
#pragma once

#include "sim/world.h"

constexpr unsigned int kBubbleList = 100;  // display list of one bubble sphere

// Which of the two textures loaded, so the frame binds it.
struct SceneTextures {
    bool sand = false;
    bool surface = false;
};

// Expects the model-view matrix selected with the identity on it and the
// projection set by onReshape; leaves every attribute and the model-view
// matrix as it found them. Reads the world and writes none of it: the
// displayed pose is drawn as it stands, so the frame's caller refreshes it
// first (refreshDisplayPose).
void drawScene(const WorldState& w, const SceneTextures& textures);

// The reset between two pieces: pop matrix, pop attributes, push attributes
// (all bits), push matrix.
void beginPiece();
