// Frames drawn by thalassor-render against the reference pictures (to the
// byte on the renderer that drew them), and the comparison's tolerance for
// other renderers against pictures with deliberate faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tool_runner.h"
#include "tools/images/image_diff.h"
#include "tools/images/png_io.h"

namespace {

const std::string kRenderTool = THALASSOR_RENDER_TOOL;
const std::string kGoldenDir = THALASSOR_GOLDEN_DIR;
const std::string kTextureDir = THALASSOR_TEXTURE_DIR;
const std::string kFailureDir = THALASSOR_GOLDEN_FAILURE_DIR;

struct GoldenCase {
    std::string name;
    std::string ticks;
    bool textured = true;
    std::string script;
};

// The same list scripts/update.sh golden draws the references from.
std::vector<GoldenCase> readCases() {
    std::vector<GoldenCase> cases;
    std::ifstream in(kGoldenDir + "/cases.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        GoldenCase c;
        std::string textures;
        fields >> c.name >> c.ticks >> textures >> c.script;
        c.textured = textures == "textured";
        cases.push_back(c);
    }
    return cases;
}

RgbaImage loadGolden(const std::string& name) {
    RgbaImage image;
    std::string error;
    EXPECT_TRUE(readPng(kGoldenDir + "/images/" + name + ".png", image, error)) << error;
    return image;
}

bool matches(const RgbaImage& expected, const RgbaImage& actual) {
    return imagesMatch(compareImages(expected, actual, kDefaultChannelTolerance),
                       kDefaultDifferingShare);
}

std::string describe(const ImageDiff& diff) {
    std::ostringstream out;
    if (!diff.sameSize) return "the pictures differ in size";
    out << diff.differing << " of " << diff.total << " pixels differ by more than "
        << kDefaultChannelTolerance << " counts (" << 100.0 * diff.differing / diff.total
        << "%, allowed " << 100.0 * kDefaultDifferingShare << "%), largest difference "
        << diff.largestDelta;
    return out.str();
}

// Keeps the evidence of a failed comparison where a developer can look at it.
std::string keepFailure(const std::string& name, const RgbaImage& expected,
                        const RgbaImage& actual) {
    std::filesystem::create_directories(kFailureDir);
    const std::string actualPath = kFailureDir + "/" + name + "-actual.png";
    const std::string diffPath = kFailureDir + "/" + name + "-diff.png";
    std::string error;
    writePng(actualPath, actual, error);
    writePng(diffPath, diffPicture(expected, actual, kDefaultChannelTolerance), error);
    return "drawn picture: " + actualPath + ", differing pixels in red: " + diffPath;
}

TEST(GoldenPictures, CasesAreListed) {
    const std::vector<GoldenCase> cases = readCases();
    EXPECT_GE(cases.size(), 4u) << "cases.txt in " << kGoldenDir;
    for (const GoldenCase& c : cases) {
        EXPECT_TRUE(std::filesystem::exists(kGoldenDir + "/images/" + c.name + ".png")) << c.name;
        EXPECT_TRUE(std::filesystem::exists(kGoldenDir + "/scripts/" + c.script)) << c.script;
    }
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Pixels that differ at all, and by how much at most.
std::string describeExactly(const RgbaImage& expected, const RgbaImage& actual) {
    if (expected.pixels.size() != actual.pixels.size()) return "the pictures differ in size";
    long long differing = 0;
    int largest = 0;
    for (std::size_t i = 0; i < expected.pixels.size(); i += 4) {
        int delta = 0;
        for (int c = 0; c < 4; ++c) {
            delta = std::max(delta, std::abs(expected.pixels[i + c] - actual.pixels[i + c]));
        }
        differing += delta > 0;
        largest = std::max(largest, delta);
    }
    std::ostringstream out;
    out << differing << " of " << expected.pixels.size() / 4
        << " pixels differ (exact comparison), largest difference " << largest;
    return out.str();
}

// The renderer that drew the references draws them again to the byte; any
// other (another Mesa, another CPU's vector width) gets the tolerance.
TEST(GoldenPictures, RenderedFramesMatchTheReferences) {
    const ToolRun info = runTool(kRenderTool, {"--gl-info"});
    ASSERT_EQ(info.status, 0) << info.output;
    const std::string references = readText(kGoldenDir + "/images/renderer.txt");
    ASSERT_FALSE(references.empty()) << "no renderer.txt beside the references";
    // Only the two lines: a driver may add messages of its own on standard error.
    std::string drawnBy;
    std::istringstream lines(info.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("GL_RENDERER: ", 0) == 0 || line.rfind("GL_VERSION: ", 0) == 0) {
            drawnBy += line + "\n";
        }
    }
    const bool exact = drawnBy == references;
    std::string oneLine = references;
    std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
    std::printf("%s\n", exact ? "same renderer as the references: exact comparison"
                              : ("another renderer than the references' (" + oneLine +
                                 "): comparison within the tolerance")
                                    .c_str());
    TempDir work;
    const std::string emptyTextures = work.file("no-textures");
    std::filesystem::create_directories(emptyTextures);
    for (const GoldenCase& c : readCases()) {
        SCOPED_TRACE(c.name);
        const std::string out = work.file(c.name + ".png");
        const ToolRun run = runTool(
            kRenderTool, {"--ticks", c.ticks, "--textures", c.textured ? kTextureDir : emptyTextures,
                          "--out", out, kGoldenDir + "/scripts/" + c.script});
        ASSERT_EQ(run.status, 0) << run.output;
        RgbaImage actual;
        std::string error;
        ASSERT_TRUE(readPng(out, actual, error)) << error;
        const RgbaImage expected = loadGolden(c.name);
        if (exact) {
            EXPECT_TRUE(expected.width == actual.width && expected.pixels == actual.pixels)
                << c.name << ": " << describeExactly(expected, actual) << "\n"
                << keepFailure(c.name, expected, actual);
            continue;
        }
        const ImageDiff diff = compareImages(expected, actual, kDefaultChannelTolerance);
        // The figures of every case, for comparing renderers, not only of a failure.
        std::printf("%s: %s\n", c.name.c_str(), describe(diff).c_str());
        EXPECT_TRUE(imagesMatch(diff, kDefaultDifferingShare))
            << c.name << ": " << describe(diff) << "\n"
            << keepFailure(c.name, expected, actual);
    }
}

// The tolerance must let through what a different rasteriser or driver
// rounding does, and stop what a wrong drawing does. The faults are made
// on the reference pictures themselves.
class GoldenTolerance : public ::testing::Test {
protected:
    RgbaImage drive = loadGolden("drive");

    // Adds delta to every colour channel of the pixels in a rectangle.
    static RgbaImage shifted(RgbaImage image, int x0, int y0, int w, int h, int delta) {
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                for (int c = 0; c < 3; ++c) {
                    std::uint8_t& v = image.pixels[(y * image.width + x) * 4 + c];
                    v = static_cast<std::uint8_t>(std::clamp(v + delta, 0, 255));
                }
            }
        }
        return image;
    }
};

TEST_F(GoldenTolerance, AbsorbsSmallRoundingEverywhere) {
    EXPECT_TRUE(matches(drive, shifted(drive, 0, 0, drive.width, drive.height, 6)));
    EXPECT_TRUE(matches(drive, shifted(drive, 0, 0, drive.width, drive.height, -6)));
}

// The whole picture moved right by `by` pixels, the left columns repeated.
RgbaImage movedRight(const RgbaImage& image, int by) {
    RgbaImage moved = image;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const int from = std::max(0, x - by);
            std::copy_n(&image.pixels[(y * image.width + from) * 4], 4,
                        &moved.pixels[(y * image.width + x) * 4]);
        }
    }
    return moved;
}

TEST_F(GoldenTolerance, AbsorbsEdgesMovedByOnePixel) {
    EXPECT_TRUE(matches(drive, movedRight(drive, 1)))
        << describe(compareImages(drive, movedRight(drive, 1), kDefaultChannelTolerance));
}

TEST_F(GoldenTolerance, CatchesPiecesMovedByThreePixels) {
    EXPECT_FALSE(matches(drive, movedRight(drive, 3)));
}

TEST_F(GoldenTolerance, CatchesAWrongColourOverAPiece) {
    // A material a little off over a patch the size of a lamp sphere or two.
    const RgbaImage wrong = shifted(drive, 480, 240, 16, 12, 12);
    EXPECT_FALSE(matches(drive, wrong))
        << describe(compareImages(drive, wrong, kDefaultChannelTolerance));
}

TEST_F(GoldenTolerance, CatchesSwappedChannelsAndFlippedRows) {
    RgbaImage swapped = drive, flipped = drive;
    for (std::size_t i = 0; i < swapped.pixels.size(); i += 4) {
        std::swap(swapped.pixels[i], swapped.pixels[i + 2]);
    }
    const std::size_t row = static_cast<std::size_t>(drive.width) * 4;
    for (int y = 0; y < drive.height; ++y) {
        std::copy_n(&drive.pixels[y * row], row, &flipped.pixels[(drive.height - 1 - y) * row]);
    }
    EXPECT_FALSE(matches(drive, swapped));
    EXPECT_FALSE(matches(drive, flipped));
}

TEST_F(GoldenTolerance, TellsTheReferencesApart) {
    // Missing textures, the first frame instead of a later one, another view.
    EXPECT_FALSE(matches(drive, loadGolden("untextured")));
    EXPECT_FALSE(matches(loadGolden("orbit-start"), drive));
    EXPECT_FALSE(matches(loadGolden("bow"), drive));
}

TEST_F(GoldenTolerance, RejectsPicturesOfAnotherSize) {
    RgbaImage smaller;
    smaller.width = drive.width / 2;
    smaller.height = drive.height;
    smaller.pixels.assign(static_cast<std::size_t>(smaller.width) * smaller.height * 4, 0);
    const ImageDiff diff = compareImages(drive, smaller, kDefaultChannelTolerance);
    EXPECT_FALSE(diff.sameSize);
    EXPECT_FALSE(imagesMatch(diff, kDefaultDifferingShare));
}

}  // namespace
