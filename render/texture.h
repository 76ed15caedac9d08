// Headerless RGBA texture files, width x height texels of four bytes, first
// row at t = 0, loaded as mipmapped textures under a fixed name.
#pragma once

constexpr int kSurfaceTextureName = 100;  // surface.raw, the ground plane
constexpr int kSandTextureName = 101;     // sand.raw, the sea floor
constexpr int kTextureSize = 256;

// Returns 1 when the file opened and the texture was built, 0 when path is
// not a readable regular file (then no memory is taken and no texture object
// is created). A short file's missing tail is taken as zero bytes; bytes
// beyond width x height x 4 are not read. Needs a current context.
int loadTexture(int textureName, const char* path, int width, int height);
