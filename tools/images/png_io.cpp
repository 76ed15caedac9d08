#include "tools/images/png_io.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// libpng's simplified interface reports errors in the image record instead
// of jumping out of the caller, which keeps this free of setjmp.

bool writePng(const std::string& path, const RgbaImage& image, std::string& error) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        error = "cannot write '" + path + "': the picture has no pixels or the wrong size";
        return false;
    }
    // An opaque picture is stored without its alpha channel, as plain RGB.
    bool opaque = true;
    for (std::size_t a = 3; a < image.pixels.size() && opaque; a += 4) opaque = image.pixels[a] == 255;
    std::vector<std::uint8_t> rgb;
    if (opaque) {
        rgb.reserve(image.pixels.size() / 4 * 3);
        for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
            rgb.insert(rgb.end(), &image.pixels[i], &image.pixels[i] + 3);
        }
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = opaque ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    const void* pixels = opaque ? static_cast<const void*>(rgb.data()) : image.pixels.data();
    if (!png_image_write_to_file(&png, path.c_str(), 0, pixels, 0, nullptr)) {
        error = "cannot write '" + path + "': " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

namespace {

std::string errnoProblem() {
    if (errno == ENOENT) return "no such file";
    if (errno == EACCES) return "permission denied";
    return std::strerror(errno);
}

// Why a file cannot be a PNG picture before libpng looks at it: missing,
// unreadable, a directory, empty, or not starting with the PNG signature.
// "" when it is worth handing to libpng.
std::string fileProblem(const std::string& path, long long& bytes) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return errnoProblem();
    if (S_ISDIR(status.st_mode)) return "it is a directory, not a PNG file";
    bytes = static_cast<long long>(status.st_size);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return errnoProblem();
    png_byte signature[8];
    const std::size_t got = std::fread(signature, 1, sizeof signature, file);
    std::fclose(file);
    if (got == 0) return "the file is empty";
    if (got < sizeof signature) {
        return png_sig_cmp(signature, 0, got) == 0
                   ? "truncated PNG: the file ends after " + std::to_string(got) + " bytes"
                   : "not a PNG file";
    }
    if (png_sig_cmp(signature, 0, sizeof signature) != 0) return "not a PNG file";
    return "";
}

// libpng's "Read Error" is the end of the file coming early; anything else
// is damaged data.
std::string libpngProblem(const png_image& png, long long bytes) {
    if (std::strcmp(png.message, "Read Error") == 0) {
        return "truncated PNG: the file ends after " + std::to_string(bytes) + " bytes";
    }
    return std::string("damaged PNG: ") + png.message;
}

}  // namespace

bool readPng(const std::string& path, RgbaImage& image, std::string& error) {
    long long bytes = 0;
    const std::string problem = fileProblem(path, bytes);
    if (!problem.empty()) {
        error = "cannot read '" + path + "': " + problem;
        return false;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = "cannot read '" + path + "': " + libpngProblem(png, bytes);
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        error = "cannot read '" + path + "': " + libpngProblem(png, bytes);
        png_image_free(&png);
        return false;
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels = std::move(pixels);
    return true;
}
