// The demo mode's autopilot: random held actions on the same control flags
// as the keyboard, random view switches, and the orbit camera tour.
#pragma once

// One step per unpaused tick while the demo mode is on; the flags it writes
// act from the next tick's control step on.
void autopilotStep();
