// The window's viewport and perspective, and the per-frame view transform of
// the orbit view or the bow view (with its grey fog).
#pragma once

#include "sim/world.h"

// The reshape work: viewport and projection for the window's new client
// size. A height of 0 (a minimised window) changes nothing.
void onReshape(int width, int height);

// Multiplies the current view's transform onto the model-view matrix and sets
// or clears the fog. The bow view sits at the displayed pose as it stands:
// the frame's caller refreshes it.
void applyCamera(const WorldState& w);
