#include "render/texture.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "render/gl_headers.h"

#if defined(_WIN32) && !defined(S_ISREG)
#define S_ISREG(mode) (((mode) & S_IFMT) == S_IFREG)
#endif

namespace {

// A directory opens for reading on some systems; it is not a texture file.
bool isRegularFile(std::FILE* file) {
    struct stat status {};
    return fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

int loadTexture(int textureName, const char* path, int width, int height) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return 0;
    }
    if (!isRegularFile(file)) {
        std::fclose(file);
        return 0;
    }
    // A negative size reads nothing rather than wrapping to a huge buffer.
    const std::size_t blockBytes =
        static_cast<std::size_t>(width > 0 ? width : 0) * static_cast<std::size_t>(height > 0 ? height : 0);
    // Zero-filled, so a short file leaves defined texels behind.
    std::vector<unsigned char> texels(blockBytes * 4, 0);
    // Four blocks of width x height bytes, as the file format was written;
    // whatever lies beyond is not read.
    for (int block = 0; block < 4; ++block) {
        if (std::fread(texels.data() + block * blockBytes, 1, blockBytes, file) < blockBytes) {
            break;
        }
    }
    std::fclose(file);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, textureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, width, height, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return 1;
}
