/*
 * Sets up an offscreen context with textures and mesh normals, then draws the scene into images in
 * memory. setUpRendering has to succeed before renderFrame is called, and tearDownRendering ends
 * the context kept in RenderSetup.
 */
#include "tools/render_setup.h"

#include "render/camera.h"
#include "render/meshes.h"
#include "render/scene.h"
#include "render/texture.h"
#include "sim/world.h"

namespace {

std::string joinPath(const std::string& dir, const char* name) {
    // Without this case an empty directory would give "/sand.raw", a path from the root.
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

}  // namespace

bool setUpRendering(const std::string& textureDir, int width, int height, RenderSetup& setup,
                    std::string& error) {
    if (!createOffscreenContext(width, height, setup.context, error)) return false;
    const std::string sand = joinPath(textureDir, "sand.raw");
    const std::string surface = joinPath(textureDir, "surface.raw");
    // A failed texture load does not fail the setup; callers learn of it from sandLoaded and
    // surfaceLoaded.
    world.sandTextureLoaded = loadTexture(kSandTextureName, sand.c_str(), kTextureSize, kTextureSize);
    world.surfaceTextureLoaded =
        loadTexture(kSurfaceTextureName, surface.c_str(), kTextureSize, kTextureSize);
    setup.sandLoaded = world.sandTextureLoaded != 0;
    setup.surfaceLoaded = world.surfaceTextureLoaded != 0;
    computeAllMeshFaceNormals();
    onReshape(width, height);
    return true;
}

void tearDownRendering(RenderSetup& setup) { destroyOffscreenContext(setup.context); }

// drawScene takes no size, so width and height affect only the readback, not the drawing.
void renderFrame(int width, int height, RgbaImage& image) {
    drawScene();
    image.width = width;
    image.height = height;
    readFramePixels(width, height, image.pixels);
    // The frame buffer's alpha is what the blended pieces left behind, not a
    // coverage: a window shows the colour alone, and so does the picture.
    for (std::size_t a = 3; a < image.pixels.size(); a += 4) image.pixels[a] = 255;
}
