// The pose the vessel is drawn at and emits bubbles from: the vessel with
// the slow bobbing of the current phase added.
#pragma once

// Copies the vessel into displayPose with the bobbing offsets of the current
// phase; advances the phase afterwards when asked.
void updateDisplayPose(bool advancePhase);

// The refresh before each frame is drawn (the drawing only reads the pose):
// updateDisplayPose without a phase advance. True when it changed the pose's
// bits, which a recording must note, since a checkpoint sees the pose.
bool refreshDisplayPose();
