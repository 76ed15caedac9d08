/*
 * Prepares an offscreen context for drawing and turns the current world state into pictures.
 * Set-up makes the context first, because loading the textures needs one, and records in
 * RenderSetup which textures loaded. Each frame passes those flags to the drawing, then reads the
 * pixels back. What is drawn is the global world, which RenderSetup does not hold.
 */
#include "tools/render/render_setup.h"

#include "render/camera.h"
#include "render/meshes.h"
#include "render/scene.h"
#include "render/texture.h"
#include "sim/display_pose.h"
#include "sim/world.h"

namespace {

std::string joinPath(const std::string& dir, const char* name) {
    // An empty directory must return here: back() on an empty string is undefined, and adding "/"
    // would name a file in the root directory.
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Loads the file from the first directory where it opens.
int loadFromFirst(const std::vector<std::string>& dirs, int name, const char* file,
                  TextureSource& source) {
    int loaded = 0;
    for (const std::string& dir : dirs) {
        source.path = joinPath(dir, file);
        loaded = loadTexture(name, source.path.c_str(), kTextureSize, kTextureSize, &source.info);
        // The search ends at a file that opens even when loaded is 0, so a bad file in an early
        // directory hides a good one in a later directory. With no directories at all, path stays
        // as it was and the result is 0.
        if (source.info.fileBytes >= 0) break;
    }
    return loaded;
}

}  // namespace

bool setUpRendering(const std::vector<std::string>& textureDirs, int width, int height,
                    RenderSetup& setup, std::string& error) {
    if (!createOffscreenContext(width, height, setup.context, error)) return false;
    setup.sandLoaded = loadFromFirst(textureDirs, kSandTextureName, "sand.raw", setup.sand) != 0;
    setup.surfaceLoaded =
        loadFromFirst(textureDirs, kSurfaceTextureName, "surface.raw", setup.surface) != 0;
    computeAllMeshFaceNormals();
    onReshape(width, height);
    return true;
}

bool setUpRendering(const std::string& textureDir, int width, int height, RenderSetup& setup,
                    std::string& error) {
    return setUpRendering(std::vector<std::string>{textureDir}, width, height, setup, error);
}

void tearDownRendering(RenderSetup& setup) { destroyOffscreenContext(setup.context); }

SceneTextures sceneTextures(const RenderSetup& setup) {
    return SceneTextures{setup.sandLoaded, setup.surfaceLoaded};
}

void renderFrame(const RenderSetup& setup, int width, int height, RgbaImage& image) {
    refreshDisplayPose();
    drawScene(world, sceneTextures(setup));
    image.width = width;
    image.height = height;
    readFramePixels(width, height, image.pixels);
    // The frame buffer's alpha is what the blended pieces left behind, not a
    // coverage: a window shows the colour alone, and so does the picture.
    for (std::size_t a = 3; a < image.pixels.size(); a += 4) image.pixels[a] = 255;
}
