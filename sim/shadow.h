// The vessel's soft shadow on the sea floor: a grid of darkening values (0 or
// negative), recomputed at the start of every motion step.
#pragma once

void updateSeaFloorShadow();
