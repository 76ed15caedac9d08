// thalassor-textures: writes the two texture files the program loads at
// start-up, sand.raw and surface.raw, into a directory.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/file_mode.h"
#include "tools/common/is_directory.h"
#include "tools/textures/texture_art.h"
#include "tools/common/version.h"

namespace {

// The sizes are typed by hand and must follow kArtSize and kArtBytes: 256 x 256 x 4 = 262,144.
const char kUsage[] =
    "Usage: thalassor-textures [--help] DIR\n"
    "\n"
    "Writes the two Thalassor texture files into the existing directory DIR:\n"
    "  sand.raw      fine rippled sand, laid over the sea floor\n"
    "  surface.raw   a wooden table top, laid over the ground plane\n"
    "Each is a headerless 256 x 256 RGBA image of 262,144 bytes, row after row,\n"
    "first row at t = 0. The pictures are generated and the same on every run,\n"
    "and both repeat without a seam.\n"
    "\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "\n"
    "Exit status: 0 on success, 2 on bad input or when a file cannot be written.\n";

// Returns the exit status so that main can report and leave in one statement.
int badUsage(const std::string& message) {
    std::fprintf(stderr, "thalassor-textures: %s\nTry 'thalassor-textures --help'.\n",
                 message.c_str());
    return 2;
}

bool writeFile(const std::string& path, const ArtImage& image, std::string& error) {
    // Binary mode matters: text mode on Windows would expand each byte of value 10 into two and
    // shift the texels after it.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot create '" + path + "': " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    // fclose may overwrite errno, so the write's own error is kept first. fclose also flushes
    // buffered bytes, so a full disk may show up only there, and both results are checked.
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = "cannot write '" + path + "': " + std::strerror(written ? errno : writeErrno);
        std::remove(path.c_str());  // a truncated texture would load as "OK"
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    platformBinaryStdio();
    std::string dir;
    bool haveDir = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") return printVersion("thalassor-textures");
        // A lone '-' passes this test and is taken as a directory name.
        if (arg.size() > 1 && arg[0] == '-') return badUsage("unknown option '" + arg + "'");
        if (haveDir) {
            return badUsage("more than one directory given ('" + dir + "' and '" + arg + "')");
        }
        dir = arg;
        haveDir = true;
    }
    // The empty check also protects dir.back() below, which is undefined on an empty string.
    if (!haveDir || dir.empty()) return badUsage("no output directory given");
    if (!isDirectory(dir)) return badUsage("'" + dir + "' is not an existing directory");

    // Both 'out' and 'out/' lead to 'out/sand.raw'.
    const std::string sep = dir.back() == '/' ? "" : "/";
    std::string error;
    // The || stops at the first failure, so the table top is not painted when the sand cannot be
    // written. If only the second write fails, sand.raw stays in place.
    if (!writeFile(dir + sep + "sand.raw", paintSand(), error) ||
        !writeFile(dir + sep + "surface.raw", paintTableTop(), error)) {
        std::fprintf(stderr, "thalassor-textures: %s\n", error.c_str());
        return 2;
    }
    return 0;
}
