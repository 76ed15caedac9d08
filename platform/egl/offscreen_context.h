// A headless rendering context for tests and tools: EGL on Mesa's
// surfaceless platform, desktop OpenGL with the fixed-function pipeline (in
// a THALASSOR_GL=ES2 build OpenGL ES 2, drawn through the OpenGL 1.1 layer),
// RGBA8 colour and a 24-bit depth buffer. No display server is needed.
#pragma once

#include <string>
#include <vector>

struct OffscreenContext {
    // EGL handles, kept opaque so users need not include the EGL headers.
    void* display = nullptr;
    void* config = nullptr;
    void* context = nullptr;
    void* surface = nullptr;
    int width = 0;
    int height = 0;
};

// Creates the context with a width x height drawing buffer and makes it
// current. On failure returns false, leaves nothing behind and says why.
bool createOffscreenContext(int width, int height, OffscreenContext& out, std::string& error);

// Replaces the drawing buffer by one of the new size and makes it current;
// the context and its objects (textures, lists) are kept.
bool resizeOffscreenContext(OffscreenContext& context, int width, int height, std::string& error);

// Releases everything; safe on a record that was never created.
void destroyOffscreenContext(OffscreenContext& context);

// Waits for drawing to finish and reads the colour buffer as RGBA bytes,
// rows from the top of the picture down.
void readFramePixels(int width, int height, std::vector<unsigned char>& rgba);
