// thalassor-compare as a user runs it: its verdicts, and what it says about
// a file that is not a readable PNG picture.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/tool_runner.h"
#include "tools/images/png_io.h"

namespace {

const std::string kCompareTool = THALASSOR_COMPARE_TOOL;

class CompareTool : public ::testing::Test {
protected:
    // Each test gets its own fixture, so its files live in a new directory that goes away with the
    // test.
    TempDir dir;

    // Fills every channel with the grey, then sets each fourth byte, the alpha, back to 255 so the
    // picture is opaque. A failed write is recorded but does not stop the test, as ASSERT cannot
    // be used in a function that returns a value.
    std::string writePicture(const std::string& name, int width, int height, std::uint8_t grey) {
        RgbaImage image;
        image.width = width;
        image.height = height;
        image.pixels.assign(static_cast<std::size_t>(width) * height * 4, grey);
        for (std::size_t a = 3; a < image.pixels.size(); a += 4) image.pixels[a] = 255;
        std::string error;
        EXPECT_TRUE(writePng(dir.file(name), image, error)) << error;
        return dir.file(name);
    }

    std::string writeBytes(const std::string& name, const std::string& bytes) {
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before its path is handed out.
        std::ofstream(dir.file(name), std::ios::binary) << bytes;
        return dir.file(name);
    }

    static std::string readBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(CompareTool, TellsMatchingFromDifferingPictures) {
    const std::string grey = writePicture("grey.png", 40, 30, 100);
    // A grey 6 levels off must still match, while one 40 levels off must differ in all 40 * 30 =
    // 1200 pixels.
    const std::string close = writePicture("close.png", 40, 30, 106);
    const std::string far = writePicture("far.png", 40, 30, 140);
    const std::string wide = writePicture("wide.png", 41, 30, 100);
    struct Case {
        std::string actual;
        int status;
        const char* says;
    };
    for (const Case& c : {Case{grey, 0, "match: 0 of 1200 pixels"}, Case{close, 0, "match"},
                          Case{far, 1, "differ: 1200 of 1200 pixels"},
                          Case{wide, 1, "differ: sizes 40x30 and 41x30"}}) {
        const ToolRun run = runTool(kCompareTool, {grey, c.actual});
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
}

// Each kind of unreadable file is named with its path, and ends the run
// with status 2, whichever of the two pictures it is.
TEST_F(CompareTool, SaysWhatIsWrongWithAFileThatIsNotAPicture) {
    const std::string good = writePicture("good.png", 64, 48, 90);
    const std::string png = readBytes(good);
    // With more than 100 bytes, the cuts at 5 and 20 really shorten the file, and the middle lies
    // past the 8-byte signature and the 25-byte header chunk.
    ASSERT_GT(png.size(), 100u);
    std::string damaged = png;
    // The XOR is sure to change the byte but keeps the file's length, so this case cannot be
    // reported as truncated by size.
    damaged[png.size() / 2] = static_cast<char>(damaged[png.size() / 2] ^ 0x55);
    mkdir(dir.file("folder.png").c_str(), 0755);
    struct Case {
        std::string path;
        std::string says;
    };
    // The files are written while this table is built. Five bytes are less than a whole PNG
    // signature but agree with its start, so the verdict is truncated, not "not a PNG file";
    // twenty bytes end inside the header chunk.
    const Case cases[] = {
        {dir.file("missing.png"), "no such file"},
        {dir.file("folder.png"), "it is a directory"},
        {writeBytes("empty.png", ""), "the file is empty"},
        {writeBytes("text.png", "P3 not a picture\n"), "not a PNG file"},
        {writeBytes("signature.png", png.substr(0, 5)), "truncated PNG: the file ends after 5 bytes"},
        {writeBytes("header.png", png.substr(0, 20)), "truncated PNG: the file ends after 20 bytes"},
        {writeBytes("half.png", png.substr(0, png.size() / 2)),
         "truncated PNG: the file ends after " + std::to_string(png.size() / 2) + " bytes"},
        {writeBytes("damaged.png", damaged), "damaged PNG: "},
    };
    for (const Case& c : cases) {
        for (bool first : {true, false}) {
            const ToolRun run = runTool(kCompareTool, first ? std::vector<std::string>{c.path, good}
                                                            : std::vector<std::string>{good, c.path});
            EXPECT_EQ(run.status, 2) << run.output;
            // rfind with position 0 matches only at the very start, so the message must be the
            // first thing printed on either output stream; c.says need only begin the reason,
            // which leaves the detail after "damaged PNG: " open.
            EXPECT_EQ(run.output.rfind("thalassor-compare: cannot read '" + c.path + "': " + c.says, 0),
                      0u)
                << "expected '" << c.says << "' about " << c.path << " in: " << run.output;
        }
    }
}

}  // namespace
