// Headless start-up for rendering, as the program does it with a window: a
// context of the picture's size, the two textures, the mesh normals and the
// reshape work. The scene state itself comes from runReplay.
#pragma once

#include <string>

#include "offscreen/offscreen_context.h"
#include "tools/png_io.h"

struct RenderSetup {
    OffscreenContext context;
    bool sandLoaded = false;
    bool surfaceLoaded = false;
};

// Creates the context (textures need one), loads textureDir/sand.raw and
// textureDir/surface.raw into the world's flags, computes the mesh normals
// and reshapes to width x height. A texture that cannot be opened leaves its
// flag 0; only a context that cannot be made is a failure.
bool setUpRendering(const std::string& textureDir, int width, int height, RenderSetup& setup,
                    std::string& error);

void tearDownRendering(RenderSetup& setup);

// Draws the frame for the current world state and reads it back as the
// window shows it: opaque, every alpha 255.
void renderFrame(int width, int height, RgbaImage& image);
