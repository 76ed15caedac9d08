// Headerless RGBA texture files, width x height texels of four bytes, first
// row at t = 0, loaded as mipmapped textures under a fixed name.
#pragma once

#include <string>

constexpr int kSurfaceTextureName = 100;  // surface.raw, the ground plane
constexpr int kSandTextureName = 101;     // sand.raw, the sea floor
constexpr int kTextureSize = 256;

// What a load found out about its file besides the result.
struct TextureFileInfo {
    long long fileBytes = -1;     // the file's length; -1 when it did not open
    long long expectedBytes = 0;  // width x height x 4
};

// Returns 1 when the file opened and the texture was built, 0 when path is
// not a readable regular file (then no memory is taken and no texture object
// is created) or when the mipmaps could not be built (then the texture object
// is deleted again). A short file's missing tail is taken as zero bytes;
// bytes beyond width x height x 4 are not read. Needs a current context.
int loadTexture(int textureName, const char* path, int width, int height,
                TextureFileInfo* info = nullptr);

// The warning, without a program name or line end, for a file that opened
// but is shorter or longer than its picture; "" for any other load.
std::string textureSizeWarning(const char* path, const TextureFileInfo& info);
