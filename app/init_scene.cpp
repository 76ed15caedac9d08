#include "app/init_scene.h"

#include <string>

#include "app/console_messages.h"
#include "app/frame_clock.h"
#include "app/program_state.h"
#include "app/scene_state.h"
#include "platform/window.h"
#include "platform/window_setup.h"
#include "render/meshes.h"
#include "render/texture.h"

namespace {

// Loads one texture file with its console line: the loading message, then
// the outcome behind it on the same line. A file of the wrong length still
// loads, with a warning of its own after that line.
int loadTextureReported(int name, const char* path) {
    consoleMessage("Loading texture %s...", path);
    TextureFileInfo info;
    const int loaded = loadTexture(name, path, kTextureSize, kTextureSize, &info);
    consoleMessage(loaded == 1 ? "OK\n" : "FAILURE!\n");
    const std::string warning = textureSizeWarning(path, info);
    if (!warning.empty()) consoleWarning("thalassor: warning: %s\n", warning.c_str());
    return loaded;
}

}  // namespace

void initScene() {
    setWindowTitle(kWindowTitle);
    positionWindow(kWindowX, kWindowY);
    // No reshape has happened yet, so this is the start size.
    resizeWindow(program.window.width, program.window.height);
    program.sandTextureLoaded = loadTextureReported(kSandTextureName, "sand.raw");
    program.surfaceTextureLoaded = loadTextureReported(kSurfaceTextureName, "surface.raw");
    initSceneState();
    computeAllMeshFaceNormals();
    startClock(kTickMs);
    // The first frame is drawn before any tick has run.
    requestRedisplay();
}
