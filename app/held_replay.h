// A replay held at a tick instead of the live program, as a web page asks
// for one to compare its frame with the render tool's pictures.
#pragma once

// Takes the request: the script's path, and the tick as written (null: 0).
// A tick that is no number from 0 on is warned about and taken as 0.
void askHeldReplay(const char* script, const char* tick);

// Reads the script and replays it up to the tick; a script that cannot be
// read is warned about, and the program shows its start instead.
void runHeldReplay();
