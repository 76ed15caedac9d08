// The scene initialisation, run once after the window exists and before the
// event loop starts.
#pragma once

void initScene();
