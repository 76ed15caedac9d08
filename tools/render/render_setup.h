// Headless start-up for rendering, as the program does it with a window: a
// context of the picture's size, the two textures, the mesh normals and the
// reshape work. The scene state itself comes from runReplay.
#pragma once

#include <string>
#include <vector>

#include "platform/egl/offscreen_context.h"
#include "render/scene.h"
#include "render/texture.h"
#include "tools/images/png_io.h"

// One texture file: the path it was loaded from (the last one tried when it
// was found nowhere) and what the loader found out about it.
struct TextureSource {
    std::string path;
    TextureFileInfo info;
};

struct RenderSetup {
    OffscreenContext context;
    bool sandLoaded = false;
    bool surfaceLoaded = false;
    TextureSource sand;
    TextureSource surface;
};

// Creates the context (textures need one), loads sand.raw and surface.raw
// (the outcome in the set-up's flags), computes the mesh normals and reshapes to width x
// height. Each file is taken from the first of textureDirs that has it ("" is
// the working directory). A texture that cannot be opened anywhere leaves its
// flag 0; only a context that cannot be made is a failure.
bool setUpRendering(const std::vector<std::string>& textureDirs, int width, int height,
                    RenderSetup& setup, std::string& error);

// The same with textureDir alone.
bool setUpRendering(const std::string& textureDir, int width, int height, RenderSetup& setup,
                    std::string& error);

void tearDownRendering(RenderSetup& setup);

// The set-up's texture flags, as the drawing takes them.
SceneTextures sceneTextures(const RenderSetup& setup);

// Draws the frame for the current world state with the set-up's textures and
// reads it back as the window shows it: opaque, every alpha 255.
void renderFrame(const RenderSetup& setup, int width, int height, RgbaImage& image);
