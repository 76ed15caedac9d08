// The generated texture pictures and the tool that writes them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/checksum.h"
#include "tests/support/tool_runner.h"
#include "tools/textures/texture_art.h"

namespace {

const std::string kTexturesTool = THALASSOR_TEXTURES_TOOL;

struct NamedPicture {
    const char* name;
    ArtImage (*paint)();
};

const NamedPicture kPictures[] = {{"sand", paintSand}, {"table top", paintTableTop}};

// Mean absolute RGB difference between two columns (or two rows) of texels:
// how visible the step from one to the other is.
double stepBetween(const ArtImage& image, int a, int b, bool columns) {
    double sum = 0.0;
    for (int k = 0; k < kArtSize; ++k) {
        const int ia = columns ? k * kArtSize + a : a * kArtSize + k;
        const int ib = columns ? k * kArtSize + b : b * kArtSize + k;
        for (int c = 0; c < 3; ++c) sum += std::abs(image[ia * 4 + c] - image[ib * 4 + c]);
    }
    return sum / (kArtSize * 3);
}

struct SeamReport {
    double wrap;          // step from the last column (row) to the first
    double largestInner;  // largest step between neighbours inside the image
};

SeamReport seamAcross(const ArtImage& image, bool columns) {
    SeamReport report{stepBetween(image, kArtSize - 1, 0, columns), 0.0};
    for (int i = 0; i + 1 < kArtSize; ++i) {
        report.largestInner = std::max(report.largestInner, stepBetween(image, i, i + 1, columns));
    }
    return report;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(TexturePictures, HaveTheFileSizeAndAreOpaque) {
    for (const NamedPicture& picture : kPictures) {
        const ArtImage image = picture.paint();
        ASSERT_EQ(image.size(), 262144u) << picture.name;
        int translucent = 0;
        for (std::size_t i = 3; i < image.size(); i += 4) translucent += image[i] != 255;
        EXPECT_EQ(translucent, 0) << picture.name << ": texels with alpha below 255";
    }
}

// Pinned bytes, so a change of the painting (or of the numbers under it)
// shows here; after an intended change, put in the checksums printed.
TEST(TexturePictures, AreTheSameOnEveryRun) {
    const std::uint64_t expected[] = {0x8aacded6c4483924u, 0x0546a2ff6a303875u};
    for (int k = 0; k < 2; ++k) {
        const ArtImage image = kPictures[k].paint();
        const std::uint64_t actual = fnv1a64(image.data(), image.size());
        EXPECT_EQ(actual, expected[k]) << kPictures[k].name << ": checksum " << checksumText(actual);
    }
}

TEST(TexturePictures, RepeatWithoutASeam) {
    for (const NamedPicture& picture : kPictures) {
        const ArtImage image = picture.paint();
        for (bool columns : {true, false}) {
            const SeamReport seam = seamAcross(image, columns);
            EXPECT_LE(seam.wrap, seam.largestInner)
                << picture.name << ": the step across the " << (columns ? "left/right" : "top/bottom")
                << " edge is larger than any step inside the picture";
        }
    }
}

// The seam check above must notice a picture whose noise is not wrapped:
// the same value noise stretched so one period no longer fits the image.
TEST(TexturePictures, SeamCheckNoticesNoiseThatDoesNotWrap) {
    ArtImage image(kArtBytes);
    for (int y = 0; y < kArtSize; ++y) {
        for (int x = 0; x < kArtSize; ++x) {
            const double v = tileNoise(x * 0.7, y * 0.7, 8, 8, 5);
            for (int c = 0; c < 3; ++c) image[(y * kArtSize + x) * 4 + c] = std::lround(v * 255);
            image[(y * kArtSize + x) * 4 + 3] = 255;
        }
    }
    for (bool columns : {true, false}) {
        const SeamReport seam = seamAcross(image, columns);
        EXPECT_GT(seam.wrap, seam.largestInner) << (columns ? "columns" : "rows");
    }
}

TEST(TileNoise, RepeatsAfterOneImageWidthInBothDirections) {
    struct Case {
        double x, y;
        int cellsX, cellsY;
    };
    const Case cases[] = {{0.0, 0.0, 1, 1},    {3.5, 200.25, 4, 4},  {255.9, 17.0, 8, 64},
                          {100.0, 0.5, 3, 16}, {12.0, 99.0, 10, 256}, {-7.25, -300.0, 5, 7}};
    for (const Case& c : cases) {
        const double here = tileNoise(c.x, c.y, c.cellsX, c.cellsY, 9);
        EXPECT_NEAR(here, tileNoise(c.x + kArtSize, c.y, c.cellsX, c.cellsY, 9), 1e-9)
            << "x " << c.x << " y " << c.y << " cells " << c.cellsX << "x" << c.cellsY;
        EXPECT_NEAR(here, tileNoise(c.x, c.y - kArtSize, c.cellsX, c.cellsY, 9), 1e-9)
            << "x " << c.x << " y " << c.y << " cells " << c.cellsX << "x" << c.cellsY;
        EXPECT_GE(here, 0.0);
        EXPECT_LE(here, 1.0);
    }
}

// The sea floor multiplies the sand with an orange light and the ground plane
// with a yellowish grey: pictures in the wrong channel order or far too dark
// would turn the scene blue or black.
TEST(TexturePictures, HaveWarmBrightColours) {
    struct Expectation {
        NamedPicture picture;
        double minRed;
    };
    const Expectation cases[] = {{kPictures[0], 180.0}, {kPictures[1], 110.0}};
    for (const Expectation& e : cases) {
        const ArtImage image = e.picture.paint();
        double mean[3] = {0, 0, 0};
        for (std::size_t i = 0; i < image.size(); i += 4) {
            for (int c = 0; c < 3; ++c) mean[c] += image[i + c];
        }
        for (double& m : mean) m /= kArtSize * kArtSize;
        EXPECT_GT(mean[0], e.minRed) << e.picture.name;
        EXPECT_GT(mean[0], mean[1]) << e.picture.name << " mean RGB " << mean[0] << " " << mean[1]
                                    << " " << mean[2];
        EXPECT_GT(mean[1], mean[2]) << e.picture.name << " mean RGB " << mean[0] << " " << mean[1]
                                    << " " << mean[2];
    }
}

TEST(TexturesTool, WritesBothFilesWithThePaintedTexels) {
    TempDir dir;
    const ToolRun run = runTool(kTexturesTool, {dir.path});
    ASSERT_EQ(run.status, 0) << run.output;
    const ArtImage sand = paintSand(), table = paintTableTop();
    const std::string sandFile = readFile(dir.file("sand.raw"));
    const std::string surfaceFile = readFile(dir.file("surface.raw"));
    EXPECT_EQ(sandFile.size(), 262144u);
    EXPECT_EQ(surfaceFile.size(), 262144u);
    EXPECT_TRUE(sandFile == std::string(sand.begin(), sand.end()));
    EXPECT_TRUE(surfaceFile == std::string(table.begin(), table.end()));
}

TEST(TexturesTool, ExplainsItselfWithHelp) {
    const ToolRun run = runTool(kTexturesTool, {"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("Usage: thalassor-textures"), std::string::npos) << run.output;
}

TEST(TexturesTool, RejectsBadInputWithStatus2AndAReason) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("sand.raw").c_str(), 0755), 0);  // blocks the sand file
    std::ofstream(dir.file("plain-file")) << "x";
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    const Case cases[] = {
        {{}, "no output directory"},
        {{dir.path, dir.path}, "more than one directory"},
        {{"--colour", dir.path}, "unknown option '--colour'"},
        {{dir.file("missing")}, "is not an existing directory"},
        {{dir.file("plain-file")}, "is not an existing directory"},
        {{dir.path}, "cannot create"},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(kTexturesTool, c.args);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(c.reason), std::string::npos)
            << "expected '" << c.reason << "' in: " << run.output;
    }
}

}  // namespace
