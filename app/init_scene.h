// The scene initialisation, run once after the window exists and before the
// event loop starts.
#pragma once

// textureDir: the folder of the two texture files; null for the working
// directory. The console lines name the files alone either way.
void initScene(const char* textureDir = nullptr);
