// thalassor-compare: tells whether a rendered picture matches a reference
// within the tolerance the golden pictures are checked with.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "replay/integer_text.h"
#include "tools/common/version.h"
#include "tools/images/image_diff.h"
#include "tools/images/png_io.h"

namespace {

// The defaults stand here as plain text: 8 is kDefaultChannelTolerance and 0.05 percent is
// kDefaultDifferingShare, 0.0005 as a fraction. A change to either constant needs the same change
// here.
const char kUsage[] =
    "Usage: thalassor-compare [--tolerance N] [--share P] [--diff OUT.png] EXPECTED.png ACTUAL.png\n"
    "\n"
    "Compares two PNG pictures pixel by pixel. A pixel differs when one of its\n"
    "channels differs by more than N counts; the pictures match when they have\n"
    "the same size and at most P percent of their pixels differ. A pixel only\n"
    "counts when none of the pixels around it in the other picture is close.\n"
    "\n"
    "  --tolerance N   channel tolerance, 0 to 255 (default 8)\n"
    "  --share P       differing pixels allowed, percent, 0 to 100 (default 0.05)\n"
    "  --diff OUT.png  write a picture of the differing pixels (red on the dimmed\n"
    "                  expected picture)\n"
    "  --help          show this help\n"
    "  --version       show the version\n"
    "\n"
    "Exit status: 0 when the pictures match, 1 when they do not, 2 on bad input.\n";

// Returns 2, never 1, so a script calling the tool can tell a bad command line from pictures that
// differ.
int badUsage(const std::string& message) {
    std::fprintf(stderr, "thalassor-compare: %s\nTry 'thalassor-compare --help'.\n",
                 message.c_str());
    return 2;
}

// Strict decimal such as 0.05 or 2: digits with at most one point.
bool parsePercent(const std::string& text, double& share) {
    // The character check keeps out what strtod would otherwise accept: signs, exponents, "inf",
    // "nan" and leading spaces. A second point shows as different first and last positions; with
    // no point both are npos and compare equal. ".5" and "5." pass.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos ||
        text.find('.') != text.rfind('.') || text == ".") {
        return false;
    }
    const double percent = std::strtod(text.c_str(), nullptr);
    // Only the upper end needs a test, since a minus sign was refused above. The caller's share
    // stays untouched on failure.
    if (percent > 100.0) return false;
    // Percent becomes a fraction, the unit imagesMatch takes: "0.05" gives 0.0005 and "100" gives
    // 1.
    share = percent / 100.0;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // 64 bits wide because parseInteger writes to it; the range 0 to 255 makes the later casts to
    // int lossless.
    std::int64_t tolerance = kDefaultChannelTolerance;
    double share = kDefaultDifferingShare;
    std::string diffPath;
    std::string paths[2];
    int pathCount = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") return printVersion("thalassor-compare");
        if (arg == "--tolerance" || arg == "--share" || arg == "--diff") {
            if (i + 1 >= argc) return badUsage("option " + arg + " needs a value");
            // Steps past the value, so the loop does not see it again as an option or a picture.
            const std::string value = argv[++i];
            if (arg == "--diff") {
                diffPath = value;
                continue;
            }
            if (arg == "--share") {
                if (!parsePercent(value, share)) {
                    return badUsage("option --share: '" + value +
                                    "' is not a number of percent from 0 to 100");
                }
            } else if (!parseInteger(value, 0, 255, tolerance)) {
                return badUsage("option --tolerance: '" + value +
                                "' is not a whole number from 0 to 255");
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to be an option and is taken as a picture path.
            return badUsage("unknown option '" + arg + "'");
        } else if (pathCount == 2) {
            // Tested before paths is written, which keeps pathCount a valid index.
            return badUsage("more than two pictures given");
        } else {
            paths[pathCount++] = arg;
        }
    }
    if (pathCount != 2) return badUsage("two pictures are needed, EXPECTED and ACTUAL");

    RgbaImage images[2];
    std::string error;
    // The expected picture is read first, and the first one that fails ends the run, so one error
    // is reported even when both are bad.
    for (int k = 0; k < 2; ++k) {
        if (!readPng(paths[k], images[k], error)) {
            std::fprintf(stderr, "thalassor-compare: %s\n", error.c_str());
            return 2;
        }
    }
    const ImageDiff diff = compareImages(images[0], images[1], static_cast<int>(tolerance));
    // Leaves before the percentage and the difference picture, which make sense only for pictures
    // of one size.
    if (!diff.sameSize) {
        std::printf("differ: sizes %dx%d and %dx%d\n", images[0].width, images[0].height,
                    images[1].width, images[1].height);
        return 1;
    }
    const bool match = imagesMatch(diff, share);
    std::printf("%s: %lld of %lld pixels differ by more than %lld (%.3f%%), largest difference %d\n",
                match ? "match" : "differ", diff.differing, diff.total,
                static_cast<long long>(tolerance), 100.0 * diff.differing / diff.total,
                diff.largestDelta);
    // The difference picture is written for a match as well. Failing to write it gives status 2
    // even then, after the result line has been printed.
    if (!diffPath.empty() &&
        !writePng(diffPath, diffPicture(images[0], images[1], static_cast<int>(tolerance)), error)) {
        std::fprintf(stderr, "thalassor-compare: %s\n", error.c_str());
        return 2;
    }
    return match ? 0 : 1;
}
