// gluBuild2DMipmaps for images of unsigned bytes: the image scaled to
// powers of two that the GL takes, then each level a 2 x 2 box filter of
// the one before, down to 1 x 1.
#include <cstddef>
#include <vector>

#include "GL/glu.h"

namespace {

struct UnpackState {
    GLint alignment;
    GLint rowLength;
    GLint skipRows;
    GLint skipPixels;
    GLint swapBytes;
};

UnpackState currentUnpackState() {
    UnpackState state{};
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &state.alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &state.rowLength);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &state.skipRows);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &state.skipPixels);
    glGetIntegerv(GL_UNPACK_SWAP_BYTES, &state.swapBytes);
    return state;
}

// Components per pixel of a GL 1.1 pixel format; 0 for any other.
int componentsOf(GLenum format) {
    switch (format) {
        case GL_COLOR_INDEX:
        case GL_RED:
        case GL_GREEN:
        case GL_BLUE:
        case GL_ALPHA:
        case GL_LUMINANCE:
            return 1;
        case GL_LUMINANCE_ALPHA:
            return 2;
        case GL_RGB:
            return 3;
        case GL_RGBA:
            return 4;
        default:
            return 0;
    }
}

// An image of bytes whose rows start at multiples of the unpack alignment,
// as the GL reads them with the caller's alignment left in place.
struct Image {
    int width = 0;
    int height = 0;
    int components = 0;
    std::size_t rowBytes = 0;
    std::vector<unsigned char> bytes;
};

std::size_t alignedRowBytes(int width, int components, int alignment) {
    const std::size_t tight = static_cast<std::size_t>(width) * components;
    const std::size_t a = alignment > 0 ? static_cast<std::size_t>(alignment) : 1;
    return (tight + a - 1) / a * a;
}

Image blankImage(int width, int height, int components, int alignment) {
    Image image;
    image.width = width;
    image.height = height;
    image.components = components;
    image.rowBytes = alignedRowBytes(width, components, alignment);
    image.bytes.assign(image.rowBytes * height, 0);
    return image;
}

unsigned char* texel(Image& image, int x, int y) {
    return image.bytes.data() + image.rowBytes * y + static_cast<std::size_t>(x) * image.components;
}

const unsigned char* texel(const Image& image, int x, int y) {
    return image.bytes.data() + image.rowBytes * y + static_cast<std::size_t>(x) * image.components;
}

// The caller's image as the GL would unpack it: row length, skipped rows
// and pixels and alignment as set.
Image unpackedImage(const void* data, int width, int height, int components, const UnpackState& unpack) {
    Image image = blankImage(width, height, components, unpack.alignment);
    const int rowPixels = unpack.rowLength > 0 ? unpack.rowLength : width;
    const std::size_t sourceRowBytes = alignedRowBytes(rowPixels, components, unpack.alignment);
    const unsigned char* source = static_cast<const unsigned char*>(data) +
                                  sourceRowBytes * unpack.skipRows +
                                  static_cast<std::size_t>(unpack.skipPixels) * components;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = source + sourceRowBytes * y;
        for (std::size_t b = 0; b < static_cast<std::size_t>(width) * components; ++b) {
            image.bytes[image.rowBytes * y + b] = row[b];
        }
    }
    return image;
}

// The power of two nearest to size, the larger one on a tie.
int nearestPowerOfTwo(int size) {
    int power = 1;
    while (power * 2 <= size) {
        power *= 2;
    }
    return size - power >= power * 2 - size ? power * 2 : power;
}

// Each texel of the scaled image is the mean of the source area it covers,
// each source texel weighted by how much of it lies inside, rounded down
// as the system's GLU rounds it.
Image scaledImage(const Image& source, int width, int height, int alignment) {
    Image scaled = blankImage(width, height, source.components, alignment);
    const double xScale = static_cast<double>(source.width) / width;
    const double yScale = static_cast<double>(source.height) / height;
    std::vector<double> sums(source.components);
    for (int y = 0; y < height; ++y) {
        const double top = y * yScale;
        const double bottom = top + yScale;
        for (int x = 0; x < width; ++x) {
            const double left = x * xScale;
            const double right = left + xScale;
            for (double& sum : sums) sum = 0.0;
            double area = 0.0;
            for (int sy = static_cast<int>(top); sy < source.height && sy < bottom; ++sy) {
                const double h = (sy + 1 < bottom ? sy + 1 : bottom) - (sy > top ? sy : top);
                for (int sx = static_cast<int>(left); sx < source.width && sx < right; ++sx) {
                    const double w = (sx + 1 < right ? sx + 1 : right) - (sx > left ? sx : left);
                    const unsigned char* from = texel(source, sx, sy);
                    for (int c = 0; c < source.components; ++c) sums[c] += from[c] * w * h;
                    area += w * h;
                }
            }
            unsigned char* to = texel(scaled, x, y);
            for (int c = 0; c < source.components; ++c) {
                to[c] = static_cast<unsigned char>(sums[c] / area);
            }
        }
    }
    return scaled;
}

// Half the size, each texel the mean of the 2 x 2 block it covers, rounded
// (of the 2 x 1 or 1 x 2 block once one side is down to 1, rounded down,
// as the system's GLU rounds it).
Image halvedImage(const Image& source, int alignment) {
    const int width = source.width > 1 ? source.width / 2 : 1;
    const int height = source.height > 1 ? source.height / 2 : 1;
    const int dx = source.width > 1 ? 1 : 0;
    const int dy = source.height > 1 ? 1 : 0;
    const int count = (dx + 1) * (dy + 1);
    Image half = blankImage(width, height, source.components, alignment);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int sx = x * (dx + 1);
            const int sy = y * (dy + 1);
            unsigned char* to = texel(half, x, y);
            for (int c = 0; c < source.components; ++c) {
                int sum = 0;
                for (int oy = 0; oy <= dy; ++oy) {
                    for (int ox = 0; ox <= dx; ++ox) sum += texel(source, sx + ox, sy + oy)[c];
                }
                to[c] = static_cast<unsigned char>(count == 4 ? (sum + 2) / 4 : sum / 2);
            }
        }
    }
    return half;
}

// Halves both sides until the GL says it can hold the whole chain, asked
// of a proxy at level 1.
void fitToTheGL(GLint internalFormat, GLenum format, GLenum type, int& width, int& height) {
    for (;;) {
        const int levelOneWidth = width > 1 ? width / 2 : 1;
        const int levelOneHeight = height > 1 ? height / 2 : 1;
        glTexImage2D(GL_PROXY_TEXTURE_2D, 1, internalFormat, levelOneWidth, levelOneHeight, 0, format,
                     type, nullptr);
        GLint heldWidth = 0;
        glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &heldWidth);
        if (heldWidth != 0 || (width == 1 && height == 1)) {
            return;
        }
        width = levelOneWidth;
        height = levelOneHeight;
    }
}

void upload(GLenum target, GLint level, GLint internalFormat, const Image& image, GLenum format,
            GLenum type) {
    glTexImage2D(target, level, internalFormat, image.width, image.height, 0, format, type,
                 image.bytes.data());
}

}  // namespace

extern "C" {

GLint gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height,
                        GLenum format, GLenum type, const void* data) {
    if (width < 1 || height < 1) {
        return GLU_INVALID_VALUE;
    }
    const int components = componentsOf(format);
    if (components == 0 || type != GL_UNSIGNED_BYTE) {
        return GLU_INVALID_ENUM;
    }
    const UnpackState caller = currentUnpackState();
    int levelWidth = nearestPowerOfTwo(width);
    int levelHeight = nearestPowerOfTwo(height);
    fitToTheGL(internalFormat, format, type, levelWidth, levelHeight);

    Image level = unpackedImage(data, width, height, components, caller);
    if (levelWidth != width || levelHeight != height) {
        level = scaledImage(level, levelWidth, levelHeight, caller.alignment);
    }
    // The levels are the library's own rows, read with the caller's
    // alignment. The system's GLU sets these stores around the first level
    // as here, some of them twice; the same calls keep the recorded GL calls
    // the same.
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    upload(target, 0, internalFormat, level, format, type);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, 0);
    for (GLint n = 1; level.width > 1 || level.height > 1; ++n) {
        level = halvedImage(level, caller.alignment);
        upload(target, n, internalFormat, level, format, type);
    }

    glPixelStorei(GL_UNPACK_ALIGNMENT, caller.alignment);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, caller.skipRows);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, caller.skipPixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, caller.rowLength);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, caller.swapBytes);
    return 0;
}

}  // extern "C"
