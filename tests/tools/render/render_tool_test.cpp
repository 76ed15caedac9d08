// thalassor-render as a user runs it: its options, its pictures and its
// answers to bad input.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/tool_runner.h"
#include "tools/images/png_io.h"

namespace {

const std::string kRenderTool = THALASSOR_RENDER_TOOL;
const std::string kTextureDir = THALASSOR_TEXTURE_DIR;

// GoogleTest builds a new fixture object for each test, so each one starts with its own dir and a
// freshly written script.
class RenderTool : public ::testing::Test {
protected:
    TempDir dir;
    // Initialised by a call on dir, so it must stay declared after it: members are constructed in
    // the order of declaration.
    std::string script = dir.file("script.txt");

    // The script holds a comment line and no event, so its pictures differ only through the
    // options and textures a test passes. The unnamed stream closes at the end of the statement,
    // so the file is complete before the tool reads it.
    void SetUp() override { std::ofstream(script) << "# nothing happens\n"; }

    // Binary mode keeps the bytes as they are stored. A file that can't be opened gives an empty
    // string and no failure, so a caller must check the size before it indexes.
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // A fatal ASSERT can't be used in a function that returns a value, so a failed read is
    // recorded and the test goes on with whatever readPng left in the image.
    static RgbaImage read(const std::string& path) {
        RgbaImage image;
        std::string error;
        EXPECT_TRUE(readPng(path, image, error)) << error;
        return image;
    }
};

TEST_F(RenderTool, ExplainsItselfWithHelp) {
    const ToolRun run = runTool(kRenderTool, {"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("Usage: thalassor-render"), std::string::npos) << run.output;
}

TEST_F(RenderTool, WritesAPictureOfTheRequestedSize) {
    const std::string out = dir.file("small.png");
    const ToolRun run = runTool(kRenderTool, {"--ticks", "3", "--size", "96x64", "--textures",
                                              kTextureDir, "--out", out, script});
    ASSERT_EQ(run.status, 0) << run.output;
    // Holds only while both files in kTextureDir have their full length: a missing or wrong-sized
    // one adds a warning line, as the tests below show.
    EXPECT_EQ(run.output, "") << "no warning expected with both textures present";
    const RgbaImage image = read(out);
    EXPECT_EQ(image.width, 96);
    EXPECT_EQ(image.height, 64);
}

// The frame buffer's alpha is left over from the blended pieces; a window
// shows the colour alone, so the picture is stored opaque, as RGB.
TEST_F(RenderTool, WritesOpaquePicturesAsTheWindowShowsThem) {
    const std::string out = dir.file("opaque.png");
    const ToolRun run = runTool(kRenderTool, {"--ticks", "0", "--size", "160x120", "--textures",
                                              kTextureDir, "--out", out, script});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string file = readFile(out);
    // Signature 8, chunk length 4, chunk type 4, width 4, height 4 and bit depth 1 come first: 8 +
    // 4 + 4 + 4 + 4 + 1 = 25.
    constexpr std::size_t kColourTypeAt = 25;  // in the IHDR chunk after the signature
    ASSERT_GT(file.size(), kColourTypeAt);
    EXPECT_EQ(int(file[kColourTypeAt]), 2) << "PNG colour type 2 is RGB, 6 is RGBA";
    const RgbaImage image = read(out);
    int translucent = 0;
    for (std::size_t a = 3; a < image.pixels.size(); a += 4) translucent += image.pixels[a] != 255;
    EXPECT_EQ(translucent, 0) << "pixels with alpha below 255";
    // The top corner shows the cleared background, (0.6, 0.6, 0.8) in counts.
    const std::uint8_t* corner = image.pixels.data();
    // 0.6 x 255 = 153 and 0.8 x 255 = 204, compared exactly; the first pixel in memory is the top
    // left one.
    EXPECT_EQ((std::vector<int>{corner[0], corner[1], corner[2]}), (std::vector<int>{153, 153, 204}));
}

TEST_F(RenderTool, WritesNumberedPicturesEveryKTicks) {
    const std::string out = dir.file("run.png");
    // Ticks 0 to 5 in steps of 2 give the numbers 0, 2 and 4, and the plain name is expected too.
    // Tick 5 is the last but no multiple of 2, so it gets no numbered picture.
    const ToolRun run = runTool(kRenderTool, {"--ticks", "5", "--every", "2", "--size", "32x24",
                                              "--textures", kTextureDir, "--out", out, script});
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* name : {"run-000000.png", "run-000002.png", "run-000004.png", "run.png"}) {
        EXPECT_TRUE(std::filesystem::exists(dir.file(name))) << name;
    }
    for (const char* name : {"run-000001.png", "run-000003.png", "run-000005.png"}) {
        EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
    }
}

TEST_F(RenderTool, WarnsAndDrawsUntexturedWithoutTextureFiles) {
    // The directory must exist: --textures with a path that does not is refused with status 2
    // instead of a warning.
    const std::string empty = dir.file("empty");
    std::filesystem::create_directories(empty);
    const std::string bare = dir.file("bare.png"), textured = dir.file("textured.png");
    const ToolRun bareRun = runTool(kRenderTool, {"--ticks", "0", "--size", "160x120",
                                                  "--textures", empty, "--out", bare, script});
    ASSERT_EQ(bareRun.status, 0) << bareRun.output;
    EXPECT_NE(bareRun.output.find("no sand.raw"), std::string::npos) << bareRun.output;
    EXPECT_NE(bareRun.output.find("no surface.raw"), std::string::npos) << bareRun.output;
    ASSERT_EQ(runTool(kRenderTool, {"--ticks", "0", "--size", "160x120", "--textures",
                                    kTextureDir, "--out", textured, script})
                  .status,
              0);
    EXPECT_FALSE(read(bare).pixels == read(textured).pixels)
        << "the textures changed nothing in the picture";
}

// A file of the wrong length still textures its surface, with one warning
// line naming the file and both lengths; the right length gets none.
TEST_F(RenderTool, WarnsOnceAboutATextureFileOfTheWrongLength) {
    const std::string textures = dir.file("textures");
    std::filesystem::create_directories(textures);
    // The full surface.raw keeps that file from warning, so the exact comparison of the output
    // below sees the line about sand.raw alone.
    std::filesystem::copy_file(kTextureDir + "/surface.raw", textures + "/surface.raw");
    struct Case {
        std::size_t bytes;
        const char* consequence;
    };
    for (const Case& c : {Case{1000, "the missing texels are zero"},
                          Case{262144 + 17, "the bytes beyond are not used"}}) {
        SCOPED_TRACE(c.bytes);
        std::ofstream(textures + "/sand.raw", std::ios::binary | std::ios::trunc)
            << std::string(c.bytes, '\x80');
        const ToolRun run = runTool(kRenderTool, {"--ticks", "0", "--size", "32x24", "--textures",
                                                  textures, "--out", dir.file("w.png"), script});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, "thalassor-render: warning: texture file " + textures +
                                  "/sand.raw has " + std::to_string(c.bytes) +
                                  " bytes, expected 262144; " + c.consequence + "\n");
    }
}

// Without --textures, a file missing from the working directory is taken
// from beside the program: the build's textures, or the installed ones
// (share/thalassor beside bin/). The working directory comes first, and
// --textures alone counts when it is given.
class RenderToolTextureSearch : public RenderTool {
protected:
    // Draws the frame of tick 0 with the tool started in workdir and returns the decoded pixels as
    // one string, so that two runs can be compared with ==. Size and script are fixed here, which
    // leaves the textures as what varies between runs.
    std::string picture(const std::string& tool, const std::vector<std::string>& options,
                        const std::string& workdir, std::string* output = nullptr) {
        // A new number for each run, so a run that wrote nothing can't pass with the picture of an
        // earlier one.
        const std::string out = dir.file("search-" + std::to_string(++runs) + ".png");
        std::vector<std::string> args{"--ticks", "0", "--size", "160x120", "--out", out};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(script);
        const ToolRun run = runTool(tool, args, "/dev/null", workdir);
        EXPECT_EQ(run.status, 0) << run.output;
        if (output != nullptr) *output = run.output;
        const RgbaImage image = read(out);
        return std::string(image.pixels.begin(), image.pixels.end());
    }

    // An existing directory is accepted, so a second call with the same name returns the same one,
    // with whatever it holds by then.
    std::string emptyDir(const std::string& name) {
        const std::string path = dir.file(name);
        std::filesystem::create_directories(path);
        return path;
    }

    int runs = 0;
};

TEST_F(RenderToolTextureSearch, FindsTheBuildsTexturesBesideTheProgram) {
    const std::string textured = picture(kRenderTool, {"--textures", kTextureDir}, "");
    std::string output;
    EXPECT_TRUE(picture(kRenderTool, {}, emptyDir("elsewhere"), &output) == textured)
        << "the picture from an empty working directory is not the textured one";
    EXPECT_EQ(output, "") << "no warning expected when the build's textures are found";
    // An explicit directory without textures must not fall back to the ones beside the program,
    // though the call above has just found them there.
    EXPECT_FALSE(picture(kRenderTool, {"--textures", emptyDir("none")}, emptyDir("elsewhere2"),
                         &output) == textured)
        << "--textures with an empty directory still found textures";
    EXPECT_NE(output.find("no sand.raw in '"), std::string::npos) << output;
}

TEST_F(RenderToolTextureSearch, TakesTheWorkingDirectorysFilesFirst) {
    const std::string workdir = emptyDir("own-textures");
    // The full 262144 bytes avoid the length warning, and the uniform value makes these files draw
    // differently from the build's.
    std::ofstream(workdir + "/sand.raw", std::ios::binary) << std::string(262144, '\xff');
    std::ofstream(workdir + "/surface.raw", std::ios::binary) << std::string(262144, '\xff');
    const std::string white = picture(kRenderTool, {"--textures", workdir}, "");
    std::string output;
    EXPECT_TRUE(picture(kRenderTool, {}, workdir, &output) == white)
        << "the working directory's texture files were not the ones used";
    EXPECT_EQ(output, "");
    // Without this difference the match above would prove nothing: the build's textures would give
    // the same picture.
    EXPECT_FALSE(white == picture(kRenderTool, {"--textures", kTextureDir}, ""));
}

TEST_F(RenderToolTextureSearch, FindsTheInstalledTexturesBesideTheInstalledProgram) {
    const std::string prefix = dir.file("prefix");
    std::filesystem::create_directories(prefix + "/bin");
    std::filesystem::create_directories(prefix + "/share/thalassor");
    const std::string tool = prefix + "/bin/thalassor-render";
    // The copy takes the permissions along, so it can be executed; from its new place it no longer
    // has the build's textures beside it.
    std::filesystem::copy_file(kRenderTool, tool);
    std::string output;
    // Run before anything is in share/thalassor: both warnings show that the copied program finds
    // no textures elsewhere, so the later match can come only from the files installed next.
    const std::string bare = picture(tool, {}, emptyDir("elsewhere"), &output);
    EXPECT_EQ(output,
              "thalassor-render: warning: no sand.raw in the working directory; the sea floor is "
              "drawn untextured\n"
              "thalassor-render: warning: no surface.raw in the working directory; the ground "
              "plane is drawn untextured\n");
    for (const char* name : {"sand.raw", "surface.raw"}) {
        std::filesystem::copy_file(kTextureDir + "/" + name, prefix + "/share/thalassor/" + name);
    }
    const std::string textured = picture(kRenderTool, {"--textures", kTextureDir}, "");
    EXPECT_TRUE(picture(tool, {}, emptyDir("elsewhere"), &output) == textured)
        << "the installed textures were not used";
    EXPECT_EQ(output, "");
    EXPECT_FALSE(bare == textured);
}

TEST_F(RenderTool, RejectsBadInputWithStatus2AndAReason) {
    const std::string out = dir.file("x.png");
    ASSERT_EQ(mkdir(dir.file("a-directory.png").c_str(), 0755), 0);
    const std::string badScript = dir.file("bad.txt");
    // Tick 3 after tick 5 breaks the order of time, so the reason expected for this script points
    // at its second line, as bad.txt:2:.
    std::ofstream(badScript) << "5 keyboard 119\n3 keyboardup 119\n";
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    // Each reason is a fragment looked for anywhere in the output. The --size cases cover a lone
    // number, a zero side, nothing after the x, a third number and a side that is too large.
    const Case cases[] = {
        {{"--frobnicate", script}, "unknown option '--frobnicate'"},
        {{"--ticks"}, "option --ticks needs a value"},
        {{"--ticks", "-1", script}, "option --ticks: '-1'"},
        {{"--ticks", "ten", script}, "option --ticks: 'ten'"},
        {{"--every", "0", script}, "option --every: '0'"},
        {{"--size", "640", script}, "option --size: '640'"},
        {{"--size", "0x480", script}, "option --size: '0x480'"},
        {{"--size", "640x", script}, "option --size: '640x'"},
        {{"--size", "640x480x3", script}, "option --size: '640x480x3'"},
        {{"--size", "9000x480", script}, "option --size: '9000x480'"},
        {{"--textures", dir.file("nowhere"), script}, "is not an existing directory"},
        {{"--out", dir.file("nowhere/x.png"), script}, "no directory"},
        {{"--out", dir.file("a-directory.png"), script}, "it is a directory"},
        {{"--out", "", script}, "empty file name"},
        {{"--out", out, script, script}, "more than one script"},
        {{"--out", out, dir.file("missing.txt")}, "missing.txt"},
        {{"--out", out, badScript}, "bad.txt:2:"},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(kRenderTool, c.args);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(c.reason), std::string::npos)
            << "expected '" << c.reason << "' in: " << run.output;
    }
    // Only the last three cases name this file: two scripts, a missing one and one with its events
    // out of order.
    EXPECT_FALSE(std::filesystem::exists(out)) << "bad input still wrote a picture";
}

TEST_F(RenderTool, TakesTheTickCountFromTheScriptAndNamesUndeliveredEvents) {
    // '# ticks 3' makes the last frame the one after tick 3: with --every 3,
    // the numbered picture of tick 3 is the last, none of tick 6.
    const std::string counted = dir.file("counted.txt");
    std::ofstream(counted) << "# ticks 3\n2 keyboard 119\n4 keyboard 9 # too late\n";
    const std::string out = dir.file("run.png");
    const ToolRun run = runTool(kRenderTool, {"--every", "3", "--size", "16x12", "--textures",
                                              kTextureDir, "--out", out, counted});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(dir.file("run-000003.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("run-000006.png")));
    EXPECT_EQ(run.output, "thalassor-render: 1 event was not delivered: stamped after the last "
                          "tick, 3 (from line 3 on); run more ticks with --ticks N or a '# ticks "
                          "N' line\n");
}

}  // namespace
