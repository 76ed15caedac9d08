/*
 * Sends the input through the real loader by way of a file on disk, then reads the texture back
 * from the current context and compares it with what went in. The returned text names the first
 * step that failed.
 */
#include "fuzz/texture_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "render/gl_headers.h"
#include "render/texture.h"

namespace {

bool writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    // A short write does not return early: the file is closed either way. Closing also flushes
    // what is still buffered, so a full disk may show only in fclose's result.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

}  // namespace

std::string loadTextureFromBytes(const std::uint8_t* data, std::size_t size,
                                 const std::string& path) {
    if (!writeFile(path, data, size)) return "cannot write the texture file " + path;
    const int loaded = loadTexture(kFuzzTextureName, path.c_str(), kFuzzTextureSide, kFuzzTextureSide);
    if (loaded != 1) {
        return "loadTexture returned " + std::to_string(loaded) + " for a readable file of " +
               std::to_string(size) + " bytes";
    }
    // The filler is not zero, so bytes the read-back never writes cannot pass for the zero tail.
    std::vector<std::uint8_t> texels(kFuzzTextureBytes, 0xA5);
    glBindTexture(GL_TEXTURE_2D, kFuzzTextureName);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        return "the graphics interface reported error " + std::to_string(error) +
               " after loading " + std::to_string(size) + " bytes";
    }
    // A 10-byte file covers bytes 0 to 9 and the other 262,134 must be zero. A 300,000-byte file
    // covers all 262,144, which leaves no tail to compare.
    const std::size_t covered = std::min(size, kFuzzTextureBytes);
    // Whole-buffer comparisons first: the fuzzer instruments every byte
    // comparison of a loop, which made this check most of each run's time.
    static const std::vector<std::uint8_t> zeros(kFuzzTextureBytes, 0);
    // An empty input may come as a null pointer, which memcmp must not see.
    if ((covered == 0 || std::memcmp(texels.data(), data, covered) == 0) &&
        std::memcmp(texels.data() + covered, zeros.data(), kFuzzTextureBytes - covered) == 0) {
        return "";
    }
    // Reached only after a mismatch, to find the first wrong byte for the message.
    for (std::size_t i = 0; i < kFuzzTextureBytes; ++i) {
        const std::uint8_t expected = i < covered ? data[i] : 0;
        if (texels[i] != expected) {
            return "texel byte " + std::to_string(i) + " is " + std::to_string(texels[i]) +
                   ", expected " + std::to_string(expected) + " (file of " + std::to_string(size) +
                   " bytes)";
        }
    }
    return "";
}
