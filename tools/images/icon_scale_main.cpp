// icon-scale: shrinks a square picture to one icon size by averaging each
// block of pixels. The build draws the desktop icon once, large, with
// thalassor-render and makes every size from it with this: a frame drawn
// directly at 16 x 16 is mostly one-pixel outlines.
#include <cstdint>
#include <cstdio>
#include <string>

#include "replay/integer_text.h"
#include "tools/images/png_io.h"

namespace {

// The limits named here, 1 to 8192, are repeated in main's parseInteger call and its message; keep
// the three in step.
const char kUsage[] =
    "Usage: icon-scale PICTURE.png OUT.png SIZE\n"
    "\n"
    "Writes OUT.png, a SIZE x SIZE copy of the square picture PICTURE.png, each\n"
    "pixel the average of one block of pixels. The picture's side must be a\n"
    "multiple of SIZE (1 to 8192). The copy is opaque, as the window shows the\n"
    "frame.\n"
    "\n"
    "  --help   show this help\n"
    "\n"
    "Exit status: 0 on success, 2 on bad input or when OUT.png cannot be written.\n";

int badUsage(const std::string& message) {
    std::fprintf(stderr, "icon-scale: %s\nTry 'icon-scale --help'.\n", message.c_str());
    return 2;
}

// For problems with the files rather than the command line: the same status 2 as badUsage, but
// without the hint to --help.
int failure(const std::string& message) {
    std::fprintf(stderr, "icon-scale: %s\n", message.c_str());
    return 2;
}

// Relies on main's checks: the picture is square and its side a multiple of size. A side of 512
// and a size of 16 give blocks of 32 x 32, so count is 1024.
RgbaImage averageBlocks(const RgbaImage& picture, int size) {
    const int block = picture.width / size;
    const int count = block * block;
    RgbaImage icon;
    icon.width = size;
    icon.height = size;
    icon.pixels.resize(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Four bytes a pixel, row by row; the cast widens the product before it is used as an
            // index.
            std::uint8_t* out = &icon.pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            for (int channel = 0; channel < 3; ++channel) {
                std::int64_t sum = 0;
                for (int j = 0; j < block; ++j) {
                    // First pixel of the block's line j in the source. With a block of 32 and a
                    // width of 512, y = 1 and j = 0 give 32 * 512 = 16384.
                    const std::size_t row = static_cast<std::size_t>(y * block + j) * picture.width;
                    for (int i = 0; i < block; ++i) {
                        sum += picture.pixels[(row + x * block + i) * 4 + channel];
                    }
                }
                // Adding half the count rounds to nearest instead of down: 10, 10, 11 and 11 sum
                // to 42, and (42 + 2) / 4 gives 11 where 42 / 4 would give 10.
                out[channel] = static_cast<std::uint8_t>((sum + count / 2) / count);
            }
            // The source's alpha is ignored, in the average too, and writePng stores such an
            // opaque picture as plain RGB.
            out[3] = 255;
        }
    }
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    std::string paths[2];
    std::string sizeText;
    int given = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg.size() > 1 && arg[0] == '-') return badUsage("unknown option '" + arg + "'");
        // Comes before the argument is stored, so a fourth one cannot overwrite SIZE.
        if (given == 3) return badUsage("more than three arguments given");
        if (given < 2) {
            paths[given] = arg;
        } else {
            sizeText = arg;
        }
        ++given;
    }
    if (given != 3) return badUsage("PICTURE.png, OUT.png and SIZE are needed");

    std::int64_t size = 0;
    // The lower limit of 1 also keeps zero out of the remainder and the division that follow.
    if (!parseInteger(sizeText, 1, 8192, size)) {
        return badUsage("SIZE '" + sizeText + "' is not a whole number from 1 to 8192");
    }
    std::string error;
    RgbaImage picture;
    if (!readPng(paths[0], picture, error)) return failure(error);
    // The remainder also refuses enlarging: a side of 8 with SIZE 16 leaves 8, not 0. A block is
    // therefore at least one pixel wide.
    if (picture.width != picture.height || picture.width % size != 0) {
        return failure("'" + paths[0] + "' is " + std::to_string(picture.width) + " x " +
                       std::to_string(picture.height) + " pixels: not a square whose side is a "
                       "multiple of " + std::to_string(size));
    }
    if (!writePng(paths[1], averageBlocks(picture, static_cast<int>(size)), error)) {
        return failure(error);
    }
    return 0;
}
