// The pose the vessel is drawn at and emits bubbles from: the vessel with
// the slow bobbing of the current phase added.
#pragma once

// Copies the vessel into displayPose with the bobbing offsets of the current
// phase; advances the phase afterwards when asked.
void updateDisplayPose(bool advancePhase);
