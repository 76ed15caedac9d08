// The vessel built from GLU quadrics at its display pose: hull, bow, tail
// cap, fin disk, four propeller blades and the periscope.
#pragma once

// Refreshes displayPose (no phase advance) and leaves the model-view matrix
// in the periscope's frame; the caller restores it.
void drawVessel();
