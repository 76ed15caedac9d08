// thalassor-render as a user runs it: its options, its pictures and its
// answers to bad input.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/golden/tool_runner.h"
#include "tools/png_io.h"

namespace {

// Runs the rendering tool with full command lines and judges it from outside: by exit status, by
// the text it prints and by the files it leaves. Each test prepares what it needs in the fixture's
// temporary directory, goes through runTool, and looks at the returned status before it reads a
// picture back, since checks on files mean little after a failed run. The tool's path and the
// texture directory come in as macros that the build has to define.
const std::string kRenderTool = THALASSOR_RENDER_TOOL;
const std::string kTextureDir = THALASSOR_TEXTURE_DIR;

class RenderTool : public ::testing::Test {
protected:
    // Declared before script, whose initialiser uses it; members are built in declaration order.
    TempDir dir;
    std::string script = dir.file("script.txt");

    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before a test can start the tool on it.
    void SetUp() override { std::ofstream(script) << "# nothing happens\n"; }

    // Uses EXPECT because a fatal ASSERT needs a function returning void. After a failed read the
    // caller still gets an image, and its own checks go on with that.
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
    EXPECT_EQ(run.output, "") << "no warning expected with both textures present";
    const RgbaImage image = read(out);
    EXPECT_EQ(image.width, 96);
    EXPECT_EQ(image.height, 64);
}

TEST_F(RenderTool, WritesNumberedPicturesEveryKTicks) {
    const std::string out = dir.file("run.png");
    // Of ticks 0 to 5 every second one is kept: numbered pictures for 0, 2 and 4, and one under
    // the plain name. Tick 5 is the last but no multiple of 2, so it gets no number of its own.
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
    // The directory has to exist: a missing one is an error with status 2, whereas one without the
    // files gives warnings and still a picture.
    const std::string empty = dir.file("empty");
    std::filesystem::create_directories(empty);
    const std::string bare = dir.file("bare.png"), textured = dir.file("textured.png");
    // With 0 ticks both runs draw the starting state, so the texture directory is the only input
    // that differs between the two pictures.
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

TEST_F(RenderTool, RejectsBadInputWithStatus2AndAReason) {
    const std::string out = dir.file("x.png");
    // A directory with a picture's name, to reach the check that the output path is not a
    // directory.
    ASSERT_EQ(mkdir(dir.file("a-directory.png").c_str(), 0755), 0);
    const std::string badScript = dir.file("bad.txt");
    // The second line goes back from tick 5 to tick 3, and the expected message points at it with
    // bad.txt:2:.
    std::ofstream(badScript) << "5 keyboard 119\n3 keyboardup 119\n";
    // args is the whole command line after the tool's path. reason is only a piece of the message,
    // so the wording around it may change without breaking the test.
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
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
    // Three of the cases name this path and fail on their script arguments, so the file would show
    // if a picture were written before those were checked.
    EXPECT_FALSE(std::filesystem::exists(out)) << "bad input still wrote a picture";
}

TEST_F(RenderTool, TakesTheTickCountFromTheScriptAndNamesUndeliveredEvents) {
    // '# ticks 3' makes the last frame the one after tick 3: with --every 3,
    // the numbered picture of tick 3 is the last, none of tick 6.
    const std::string counted = dir.file("counted.txt");
    // The event stamped 4 is on the script's third line and past the last tick, 3. The one at tick
    // 2 is in time, which is why the message counts a single event.
    std::ofstream(counted) << "# ticks 3\n2 keyboard 119\n4 keyboard 9 # too late\n";
    const std::string out = dir.file("run.png");
    // No --ticks here, so the length can come only from the script.
    const ToolRun run = runTool(kRenderTool, {"--every", "3", "--size", "16x12", "--textures",
                                              kTextureDir, "--out", out, counted});
    // An undelivered event is a warning and leaves the status at 0.
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(dir.file("run-000003.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("run-000006.png")));
    EXPECT_EQ(run.output, "thalassor-render: 1 event was not delivered: stamped after the last "
                          "tick, 3 (from line 3 on); run more ticks with --ticks N or a '# ticks "
                          "N' line\n");
}

}  // namespace
