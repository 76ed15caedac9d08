#include "render/texture.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "render/gl_headers.h"

#if defined(_WIN32) && !defined(S_ISREG)
#define S_ISREG(mode) (((mode) & S_IFMT) == S_IFREG)
#endif

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The length of a regular file, or -1: a directory opens for reading on
// some systems, but it is not a texture file.
long long regularFileBytes(std::FILE* file) {
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    return static_cast<long long>(status.st_size);
}

}  // namespace

int loadTexture(int textureName, const char* path, int width, int height, TextureFileInfo* info) {
    // What was found goes to the caller on every path.
    TextureFileInfo scratch;
    TextureFileInfo& found = info != nullptr ? *info : scratch;
    found = TextureFileInfo{};
    // A negative size reads nothing rather than wrapping to a huge buffer.
    const std::size_t blockBytes =
        static_cast<std::size_t>(width > 0 ? width : 0) * static_cast<std::size_t>(height > 0 ? height : 0);
    found.expectedBytes = static_cast<long long>(blockBytes * 4);
    File file(std::fopen(path, "rb"));
    if (file == nullptr) {
        return 0;
    }
    found.fileBytes = regularFileBytes(file.get());
    if (found.fileBytes < 0) {
        return 0;
    }
    // Zero-filled, so a short file leaves defined texels behind.
    std::vector<unsigned char> texels(blockBytes * 4, 0);
    // Four blocks of width x height bytes, as the file format was written;
    // whatever lies beyond is not read.
    for (int block = 0; block < 4; ++block) {
        if (std::fread(texels.data() + block * blockBytes, 1, blockBytes, file.get()) < blockBytes) {
            break;
        }
    }
    file.reset();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, textureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (gluBuild2DMipmaps(GL_TEXTURE_2D, 4, width, height, GL_RGBA, GL_UNSIGNED_BYTE, texels.data()) != 0) {
        // No half-made texture: the drawing must not bind an object without levels.
        const GLuint name = static_cast<GLuint>(textureName);
        glDeleteTextures(1, &name);
        return 0;
    }
    return 1;
}

std::string textureSizeWarning(const char* path, const TextureFileInfo& info) {
    if (info.fileBytes < 0 || info.fileBytes == info.expectedBytes) return "";
    return std::string("texture file ") + path + " has " + std::to_string(info.fileBytes) +
           " bytes, expected " + std::to_string(info.expectedBytes) +
           (info.fileBytes < info.expectedBytes ? "; the missing texels are zero"
                                                : "; the bytes beyond are not used");
}
