// The vessel built from GLU quadrics at its display pose: hull, bow, tail
// cap, fin disk, four propeller blades and the periscope.
#pragma once

#include "sim/world.h"

// At the displayed pose as it stands (the frame's caller refreshes it);
// leaves the model-view matrix in the periscope's frame, which the caller
// restores.
void drawVessel(const WorldState& w);
