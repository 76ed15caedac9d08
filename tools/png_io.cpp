/*
 * Writes and reads RGBA pictures as PNG files. Both functions start from a zeroed png_image with
 * its version set, and on failure join libpng's message to the path in error. Reading takes two
 * calls, the header first and then the pixels, and image is changed after both have succeeded, so
 * a failed read leaves the caller's picture alone.
 */
#include "tools/png_io.h"

#include <png.h>

#include <cstring>

// libpng's simplified interface reports errors in the image record instead
// of jumping out of the caller, which keeps this free of setjmp.

bool writePng(const std::string& path, const RgbaImage& image, std::string& error) {
    // libpng gets a bare pointer without a length, so a buffer shorter than the dimensions promise
    // would be read past its end.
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
    // The zeros ask for no conversion to 8 bits and for rows packed without gaps, which is how
    // both buffers are laid out.
    if (!png_image_write_to_file(&png, path.c_str(), 0, pixels, 0, nullptr)) {
        error = "cannot write '" + path + "': " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

bool readPng(const std::string& path, RgbaImage& image, std::string& error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = "cannot read '" + path + "': " + png.message;
        png_image_free(&png);
        return false;
    }
    // Has to stand between the two calls: the first sets format to the file's own, and
    // PNG_IMAGE_SIZE depends on it. As RGBA, 640 x 480 needs 1228800 bytes.
    png.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        error = "cannot read '" + path + "': " + png.message;
        png_image_free(&png);
        return false;
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels = std::move(pixels);
    return true;
}
