// The window's viewport and perspective, and the per-frame view transform of
// the orbit view or the bow view (with its grey fog).
#pragma once

// The reshape work: viewport, projection and the stored window size. A height
// of 0 (a minimised window) changes nothing.
void onReshape(int width, int height);

// Multiplies the current matrix by the 60-degree perspective for the stored
// window size.
void applyProjection();

// Multiplies the current view's transform onto the model-view matrix and sets
// or clears the fog.
void applyCamera();
