// thalassor-render --video as a user runs it: each format read back by
// FFmpeg as a player would, the frames held to the pictures of the same
// ticks, and no file left behind by any failure.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tool_runner.h"
#include "tests/tools/render/video_probe.h"
#include "tools/images/png_io.h"
#include "tools/render/video_render.h"
#include "tools/render/video_writer.h"

namespace {

const std::string kRenderTool = THALASSOR_RENDER_TOOL;
const std::string kTextureDir = THALASSOR_TEXTURE_DIR;

// A drive that turns and fires a bow burst, so that every frame differs
// from the ones around it.
const char kDriveScript[] =
    "0 keyboard 119\n"
    "0 special 100\n"
    "20 keyboard 9\n"
    "45 specialup 100\n";

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

class VideoTool : public ::testing::Test {
protected:
    TempDir dir;
    std::string script = dir.file("drive.txt");
    std::string out = dir.file("out");  // where the videos go, nothing else

    void SetUp() override {
        std::ofstream(script) << kDriveScript;
        std::filesystem::create_directories(out);
    }

    ToolRun render(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--textures", kTextureDir};
        all.insert(all.end(), args.begin(), args.end());
        return runTool(kRenderTool, all);
    }

    static ProbedVideo probe(const std::string& path, const std::vector<int>& keep = {}) {
        ProbedVideo video;
        std::string error;
        EXPECT_TRUE(probeVideo(path, keep, video, error)) << error;
        return video;
    }
};

struct FormatCase {
    const char* file;
    const char* container;
    const char* codec;
    const char* pixels;
};

const FormatCase kFormats[] = {
    {"clip.mp4", "mov,mp4,m4a,3gp,3g2,mj2", "h264", "yuv420p"},
    {"clip.webm", "matroska,webm", "vp9", "yuv420p"},
    {"clip.gif", "gif", "gif", "bgra"},
};

TEST_F(VideoTool, EachFormatReadsBackWithItsFramesSizeAndRate) {
    struct Timing {
        const char* ticks;
        const char* every;
        int frames;
        int rateNum, rateDen;
    };
    const Timing timings[] = {{"45", "1", 46, 50, 1}, {"47", "3", 16, 50, 3}};
    for (const FormatCase& format : kFormats) {
        for (const Timing& timing : timings) {
            SCOPED_TRACE(std::string(format.file) + " every " + timing.every);
            const std::string path = out + "/" + format.file;
            const ToolRun run = render({"--ticks", timing.ticks, "--every", timing.every, "--size",
                                        "96x64", "--video", path, script});
            ASSERT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(run.output, "") << "nothing is printed when standard error is no terminal";
            const ProbedVideo video = probe(path);
            EXPECT_EQ(video.container, format.container);
            EXPECT_EQ(video.codec, format.codec);
            EXPECT_EQ(video.pixelFormat, format.pixels);
            EXPECT_EQ(video.width, 96);
            EXPECT_EQ(video.height, 64);
            EXPECT_EQ(video.frames, timing.frames);
            EXPECT_EQ(video.rateNum * timing.rateDen, timing.rateNum * video.rateDen)
                << video.rateNum << "/" << video.rateDen << " frames per second";
            // Frame n is shown at n frame periods, so the video lasts as the replay did.
            ASSERT_EQ(video.seconds.size(), static_cast<std::size_t>(timing.frames));
            for (int n = 0; n < timing.frames; ++n) {
                EXPECT_NEAR(video.seconds[n], n * double(timing.rateDen) / timing.rateNum, 0.011)
                    << "frame " << n;
            }
            EXPECT_EQ(filesIn(out), std::vector<std::string>{format.file}) << "no temporary file stays";
            std::filesystem::remove(path);
        }
    }
}

// Frames farther apart than a GIF's delay field holds (655.35 s): tick 0
// and tick 40000, 800 s apart, each shown for 800 s in delays of at most
// 655.35 s.
TEST_F(VideoTool, AGifKeepsTheTimingOfFramesFarApart) {
    const std::string path = out + "/far.gif";
    const ToolRun run = render({"--ticks", "40000", "--every", "40000", "--size", "32x24", "--jobs", "1",
                                "--video", path, script});
    ASSERT_EQ(run.status, 0) << run.output;
    const ProbedVideo video = probe(path);
    ASSERT_FALSE(video.seconds.empty());
    ASSERT_EQ(video.durations.size(), video.seconds.size());
    EXPECT_EQ(video.seconds[0], 0);
    for (std::size_t n = 0; n < video.seconds.size(); ++n) {
        EXPECT_LE(video.durations[n], 655.35) << "frame " << n;
        if (n + 1 < video.seconds.size()) {
            EXPECT_NEAR(video.seconds[n] + video.durations[n], video.seconds[n + 1], 0.011) << "frame " << n;
        }
    }
    EXPECT_NE(std::find(video.seconds.begin(), video.seconds.end(), 800.0), video.seconds.end())
        << "tick 40000 is shown from 800 s on";
    EXPECT_NEAR(video.seconds.back() + video.durations.back(), 1600, 0.011);
}

// The largest --every each format takes, on a replay shorter than it: only
// tick 0 has a frame, and it lasts its period; a GIF of one frame is a
// still picture, which has none.
TEST_F(VideoTool, TheLargestEveryGivesOneFrameOfItsPeriod) {
    struct Case {
        const char* file;
        const char* every;
        double seconds;  // the frame's duration; 0 for none
    };
    const Case cases[] = {
        {"largest.mp4", "2147483646", 2147483646 / 50.0},
        {"largest.webm", "2147483647", 2147483647 / 50.0},
        {"largest.gif", "2147483647", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = out + "/" + c.file;
        const ToolRun run = render({"--ticks", "3", "--every", c.every, "--size", "32x24", "--video", path, script});
        ASSERT_EQ(run.status, 0) << run.output;
        const ProbedVideo video = probe(path);
        EXPECT_EQ(video.frames, 1);
        if (c.seconds > 0) {
            ASSERT_EQ(video.durations.size(), 1u);
            EXPECT_NEAR(video.durations[0], c.seconds, 0.011);
        }
    }
}

// The largest difference of an 8 x 8 block's mean, over the colour
// channels: small for a lossy copy of the same picture, large where
// something stands elsewhere.
double largestBlockDifference(const RgbaImage& a, const RgbaImage& b) {
    double largest = 0;
    for (int by = 0; by + 8 <= a.height; by += 8) {
        for (int bx = 0; bx + 8 <= a.width; bx += 8) {
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int y = by; y < by + 8; ++y) {
                    for (int x = bx; x < bx + 8; ++x) {
                        const std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 4 + c;
                        sum += static_cast<double>(a.pixels[i]) - b.pixels[i];
                    }
                }
                largest = std::max(largest, std::abs(sum) / 64);
            }
        }
    }
    return largest;
}

TEST_F(VideoTool, FramesShowTheTicksThePicturesOfThoseTicksShow) {
    // The pictures of ticks 0, 12, ..., 72, drawn one by one.
    const ToolRun pictures = render({"--ticks", "72", "--every", "12", "--size", "240x180", "--out",
                                     dir.file("tick.png"), script});
    ASSERT_EQ(pictures.status, 0) << pictures.output;
    std::vector<RgbaImage> expected;
    for (int tick = 0; tick <= 72; tick += 12) {
        char name[32];
        std::snprintf(name, sizeof name, "tick-%06d.png", tick);
        RgbaImage image;
        std::string error;
        ASSERT_TRUE(readPng(dir.file(name), image, error)) << error;
        expected.push_back(image);
    }
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6};
    for (const FormatCase& format : kFormats) {
        SCOPED_TRACE(format.file);
        const std::string path = out + "/" + format.file;
        // Three drawing processes, so that frames come from each in turn.
        const ToolRun run = render({"--ticks", "72", "--every", "12", "--size", "240x180", "--jobs",
                                    "3", "--video", path, script});
        ASSERT_EQ(run.status, 0) << run.output;
        const ProbedVideo video = probe(path, all);
        ASSERT_EQ(video.pictures.size(), expected.size());
        // Each frame is close to the picture of its own tick (what the
        // encoding loses), and clearly farther from every other one.
        for (std::size_t n = 0; n < expected.size(); ++n) {
            const double own = largestBlockDifference(video.pictures[n], expected[n]);
            EXPECT_LT(own, 16) << "frame " << n << " is not the picture of tick " << 12 * n;
            for (std::size_t m = 0; m < expected.size(); ++m) {
                if (m == n) continue;
                EXPECT_GT(largestBlockDifference(video.pictures[n], expected[m]), own + 5)
                    << "frame " << n << " looks like tick " << 12 * m << " as much as like tick "
                    << 12 * n;
            }
        }
    }
}

TEST_F(VideoTool, AStillSceneStillGivesEveryFrame) {
    // Paused at once: every frame is the same picture.
    std::ofstream(script) << "0 keyboard 13\n";
    for (const FormatCase& format : kFormats) {
        SCOPED_TRACE(format.file);
        const std::string path = out + "/" + format.file;
        const ToolRun run = render({"--ticks", "20", "--size", "64x48", "--video", path, script});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(probe(path).frames, 21);
    }
}

TEST_F(VideoTool, AQuitEndsTheVideoAtItsTick) {
    std::ofstream(script) << "0 keyboard 119\n12 keyboard 27\n";
    const std::string path = out + "/quit.webm";
    const ToolRun run = render({"--ticks", "40", "--every", "2", "--size", "64x48", "--jobs", "2",
                                "--video", path, script});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(probe(path).frames, 7) << "ticks 0, 2, ..., 12";
}

// A session recorded from the real program under Xvfb by the end-to-end
// tests (every kind of input, a resize to 800 x 600, the idle demo), every
// tenth tick of it.
TEST_F(VideoTool, ARecordedSessionRendersInEveryFormat) {
    for (const FormatCase& format : kFormats) {
        SCOPED_TRACE(format.file);
        const std::string path = out + "/" + format.file;
        const ToolRun run = render({"--every", "10", "--video", path, THALASSOR_RECORDED_SESSION});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, "");
        const ProbedVideo video = probe(path);
        EXPECT_EQ(video.codec, format.codec);
        EXPECT_EQ(video.width, 640) << "the recording's '# size 640 480'";
        EXPECT_EQ(video.height, 480);
        EXPECT_EQ(video.frames, 1923 / 10 + 1) << "ticks 0 to 1920 of its '# ticks 1923'";
        EXPECT_EQ(video.rateNum, 5 * video.rateDen) << "5 frames a second";
    }
}

// A size H.264 cannot store (odd sides) is made even, by one pixel less,
// whether it is the recording's or given.
TEST_F(VideoTool, TakesItsSizeFromARecordingUnlessGivenOne) {
    struct Case {
        const char* file;
        const char* size;  // the recording's; null: a script that is no recording
        std::vector<std::string> sizeOption;
        int width, height;
    };
    const Case cases[] = {
        {"recorded.webm", "90 60", {}, 90, 60},
        {"odd.mp4", "91 61", {}, 90, 60},
        {"odd.gif", "91 61", {}, 91, 61},
        {"given.webm", "90 60", {"--size", "64x48"}, 64, 48},
        {"given-odd.mp4", nullptr, {"--size", "321x241"}, 320, 240},
        {"given-odd.webm", nullptr, {"--size", "321x241"}, 321, 241},
        {"given-odd-over-recorded.mp4", "90 60", {"--size", "65x49"}, 64, 48},
        {"given-tiny.mp4", nullptr, {"--size", "1x1"}, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::ofstream file(script);
        if (c.size != nullptr) file << "# thalassor recording 1\n# size " << c.size << "\n";
        file << "# ticks 4\n";
        file.close();
        const std::string path = out + "/" + c.file;
        std::vector<std::string> args = c.sizeOption;
        for (const std::string& arg : {std::string("--video"), path, script}) args.push_back(arg);
        const ToolRun run = render(args);
        ASSERT_EQ(run.status, 0) << run.output;
        const ProbedVideo video = probe(path);
        EXPECT_EQ(video.width, c.width);
        EXPECT_EQ(video.height, c.height);
        EXPECT_EQ(video.frames, 5) << "the script's '# ticks 4'";
    }
}

// The mean of a row of a picture, over the colour channels.
double rowMean(const RgbaImage& image, int row) {
    double sum = 0;
    for (int x = 0; x < image.width; ++x) {
        for (int c = 0; c < 3; ++c) sum += image.pixels[(static_cast<std::size_t>(row) * image.width + x) * 4 + c];
    }
    return sum / (image.width * 3);
}

TEST_F(VideoTool, AResizedWindowIsDrawnAtItsSizeAndScaledToFit) {
    // The window doubles its width at tick 2, is minimised (height 0, which
    // changes nothing) at tick 4, is back at tick 6 and wide again at tick 7,
    // after that tick's frame: a replay that follows starts at 96 x 64 again.
    std::ofstream(script) << "# thalassor recording 1\n# size 96 64\n"
                             "2 reshape 192 64\n4 reshape 96 0\n6 reshape 96 64\n7 reshape 192 64\n"
                             "# ticks 8\n";
    const std::string path = out + "/resized.gif";
    const ToolRun run = render({"--jobs", "2", "--video", path, script});
    ASSERT_EQ(run.status, 0) << run.output;
    const ProbedVideo video = probe(path, {1, 3, 5, 7});
    ASSERT_EQ(video.pictures.size(), 4u);
    EXPECT_EQ(video.width, 96);
    EXPECT_EQ(video.height, 64);
    // Frames of ticks 1 and 7 fill the frame; those of ticks 3 and 5 show the
    // wide window in a band of half the height, with black above and below.
    for (int n : {0, 3}) {
        EXPECT_GT(rowMean(video.pictures[n], 2), 60) << "frame " << 2 * n + 1 << " top row";
        EXPECT_GT(rowMean(video.pictures[n], 61), 60) << "frame " << 2 * n + 1 << " bottom row";
    }
    for (int n : {1, 2}) {
        for (int row : {0, 14, 49, 63}) {
            EXPECT_LT(rowMean(video.pictures[n], row), 2) << "frame " << 2 * n + 1 << " row " << row;
        }
        for (int row : {18, 32, 45}) {
            EXPECT_GT(rowMean(video.pictures[n], row), 40) << "frame " << 2 * n + 1 << " row " << row;
        }
    }
    // The band is the picture of a 192 x 64 window, halved (the reshapes
    // change nothing else).
    std::ofstream(dir.file("none.txt")) << "";
    ASSERT_EQ(render({"--ticks", "3", "--size", "192x64", "--out", dir.file("wide.png"),
                      dir.file("none.txt")}).status, 0);
    RgbaImage picture;
    std::string error;
    ASSERT_TRUE(readPng(dir.file("wide.png"), picture, error)) << error;
    RgbaImage halved;
    halved.width = 96;
    halved.height = 64;
    halved.pixels.assign(96 * 64 * 4, 0);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 96; ++x) {
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        sum += picture.pixels[((2 * y + dy) * 192 + 2 * x + dx) * 4 + c];
                    }
                }
                halved.pixels[((y + 16) * 96 + x) * 4 + c] = static_cast<std::uint8_t>(sum / 4);
            }
        }
    }
    EXPECT_LT(largestBlockDifference(video.pictures[1], halved), 8);
}

TEST_F(VideoTool, ShowsProgressOnATerminalOnly) {
    const std::string path = out + "/progress.mp4";
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(kRenderTool.c_str(), kRenderTool.c_str(), "--textures", kTextureDir.c_str(), "--ticks",
              "45", "--size", "64x48", "--video", path.c_str(), script.c_str(), nullptr);
        _exit(127);
    }
    std::string shown;
    char buffer[512];
    ssize_t n;
    while ((n = read(terminal, buffer, sizeof buffer)) > 0) shown.append(buffer, n);
    close(terminal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    // Rewritten in place: each line starts with a carriage return, and only
    // the last one ends the line.
    EXPECT_EQ(shown.find("\rthalassor-render: frame "), 0u) << shown;
    EXPECT_NE(shown.find("frame 46 of 46, "), std::string::npos) << shown;
    // How long it took depends on the machine and its load, not its form.
    EXPECT_TRUE(std::regex_search(shown, std::regex(" frames/s, done in [0-9]+:[0-5][0-9]\r?\n"))) << shown;
    const std::size_t lineEnd = shown.find('\n');
    EXPECT_TRUE(lineEnd != std::string::npos && shown.find_first_not_of("\r\n", lineEnd) == std::string::npos)
        << shown;
    // When standard error is not a terminal, as in every other test here,
    // nothing is printed.
}

TEST_F(VideoTool, RefusesBadInputWithStatus2AndLeavesNoFile) {
    ASSERT_EQ(mkdir((out + "/a-directory.mp4").c_str(), 0755), 0);
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    const Case cases[] = {
        {{"--video", out + "/clip.avi", script}, "does not end in .mp4, .webm or .gif"},
        {{"--video", out + "/clip", script}, "does not end in .mp4, .webm or .gif"},
        {{"--video", "", script}, "option --video: empty file name"},
        {{"--video", out + "/nowhere/clip.mp4", script}, "no directory"},
        {{"--video", out + "/a-directory.mp4", script}, "it is a directory"},
        // No one may create files there, not even root.
        {{"--video", "/proc/clip.gif", script}, "cannot create a file in '/proc'"},
        {{"--video", out + "/clip.mp4", "--out", out + "/x.png", script}, "cannot be used together"},
        {{"--jobs", "2", script}, "option --jobs is for --video only"},
        {{"--video", out + "/clip.mp4", "--jobs", "0", script}, "option --jobs: '0'"},
        // Its muxer takes no step of 2^31 - 1 units between frames.
        {{"--video", out + "/clip.mp4", "--every", "2147483647", script},
         "option --every: an .mp4 video holds frames at most 2147483646 ticks apart, not 2147483647"},
    };
    for (const Case& c : cases) {
        const ToolRun run = render(c.args);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(c.reason), std::string::npos)
            << "expected '" << c.reason << "' in: " << run.output;
    }
    EXPECT_EQ(filesIn(out), std::vector<std::string>{"a-directory.mp4"});
}

// A picture and a video are refused alike, before any drawing, by the
// reason the system gives. The read-only file system is a bind mount of
// a directory (holding one file) in a mount namespace of the tool's own.
TEST_F(VideoTool, RefusesAPathItCannotWriteAsPicturesAreRefused) {
    if (runTool("unshare", {"-r", "-m", "true"}).status != 0) {
        GTEST_SKIP() << "no user and mount namespaces for a read-only file system";
    }
    const std::string readOnly = dir.file("read-only");
    std::filesystem::create_directories(readOnly);
    std::ofstream(readOnly + "/there.png") << "";
    std::ofstream(readOnly + "/there.mp4") << "";
    ASSERT_EQ(mkdir((out + "/a-directory.png").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((out + "/a-directory.mp4").c_str(), 0755), 0);
    struct Case {
        std::string stem;    // the path without its extension
        std::string reason;  // after "cannot write 'PATH': "
    };
    const Case cases[] = {
        {out + "/nowhere/clip", "no directory '" + out + "/nowhere'"},
        {out + "/a-directory", "it is a directory"},
        {readOnly + "/new", "cannot create a file in '" + readOnly + "' (Read-only file system)"},
        {readOnly + "/there", "Read-only file system"},
    };
    const std::string mountReadOnly =
        "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && shift && exec \"$@\"";
    for (const Case& c : cases) {
        for (const char* option : {"--out", "--video"}) {
            const std::string path = c.stem + (option == std::string("--out") ? ".png" : ".mp4");
            SCOPED_TRACE(path);
            const ToolRun run = runTool("unshare", {"-r", "-m", "sh", "-c", mountReadOnly, "sh", readOnly,
                                                    kRenderTool, "--textures", kTextureDir, "--ticks", "3",
                                                    "--size", "32x24", option, path, script});
            EXPECT_EQ(run.status, 2) << run.output;
            const std::string line = "thalassor-render: cannot write '" + path + "': " + c.reason + "\n";
            EXPECT_NE(run.output.find(line), std::string::npos) << "expected " << line << "in: " << run.output;
        }
    }
    EXPECT_EQ(filesIn(readOnly).size(), 2u) << "a file was made on the read-only file system";
}

TEST_F(VideoTool, AMissingEncoderIsNamedAndLeavesNoFile) {
    for (const FormatCase& format : kFormats) {
        SCOPED_TRACE(format.file);
        setenv("THALASSOR_VIDEO_ENCODER", "no-such-encoder", 1);
        const ToolRun run = render({"--ticks", "5", "--size", "64x48", "--video",
                                    out + "/" + format.file, script});
        unsetenv("THALASSOR_VIDEO_ENCODER");
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find("no 'no-such-encoder' encoder"), std::string::npos) << run.output;
        EXPECT_TRUE(filesIn(out).empty());
    }
}

TEST_F(VideoTool, AWriteThatFailsHalfWayLeavesNoFile) {
    // A file size limit makes the writes fail after 40 KiB, as a full disk
    // would; the signal the limit raises is ignored, so the writes report it.
    for (const FormatCase& format : kFormats) {
        SCOPED_TRACE(format.file);
        const std::string command = "trap '' XFSZ; ulimit -f 40; exec " + shellQuote(kRenderTool) +
                                    " --textures " + shellQuote(kTextureDir) +
                                    " --ticks 200 --size 320x240 --video " +
                                    shellQuote(out + "/" + format.file) + " " + shellQuote(script);
        const ToolRun run = runTool("/bin/sh", {"-c", command});
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find("cannot write '" + out + "/" + format.file + "': File too large"),
                  std::string::npos)
            << run.output;
        EXPECT_TRUE(filesIn(out).empty());
    }
}

// Starts the tool on a long video, in a process group of its own with the
// `ignored` signals ignored (as nohup or a shell's background job leaves
// them), and returns its process once the unfinished file exists.
pid_t startLongVideo(const std::string& out, const std::string& script, const std::string& path,
                     const std::vector<int>& ignored = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        for (int signal : ignored) std::signal(signal, SIG_IGN);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        execl(kRenderTool.c_str(), kRenderTool.c_str(), "--textures", kTextureDir.c_str(), "--ticks",
              "100000", "--size", "64x48", "--jobs", "2", "--video", path.c_str(), script.c_str(),
              nullptr);
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (filesIn(out).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pid;
}

std::vector<pid_t> childrenOf(pid_t pid) {
    std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> children;
    pid_t child;
    while (list >> child) children.push_back(child);
    return children;
}

TEST_F(VideoTool, AnInterruptRemovesTheUnfinishedFile) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t pid = startLongVideo(out, script, out + "/long.mp4");
        ASSERT_FALSE(filesIn(out).empty()) << "the video was never started";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::vector<pid_t> workers = childrenOf(pid);
        EXPECT_EQ(workers.size(), 2u);
        kill(pid, signal);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        EXPECT_TRUE(filesIn(out).empty());
        for (pid_t worker : workers) {
            EXPECT_NE(kill(worker, 0), 0) << "drawing process " << worker << " outlived the tool";
        }
    }
}

// A hang-up or a terminal's interrupt reaches the whole process group: an
// ignored one passes by the tool and its drawing processes alike, and a
// signal that is not ignored still ends the video as it always does.
TEST_F(VideoTool, ASignalIgnoredAtTheStartStaysIgnored) {
    for (int signal : {SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t pid = startLongVideo(out, script, out + "/long.mp4", {signal});
        ASSERT_FALSE(filesIn(out).empty()) << "the video was never started";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::vector<pid_t> workers = childrenOf(pid);
        EXPECT_EQ(workers.size(), 2u);
        kill(-pid, signal);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        int status = 0;
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        EXPECT_EQ(ended, 0) << "the ignored signal ended the tool, status " << status;
        for (pid_t worker : workers) {
            EXPECT_EQ(kill(worker, 0), 0) << "the ignored signal ended drawing process " << worker;
        }
        if (ended == 0) {
            kill(pid, SIGTERM);
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
        }
        EXPECT_TRUE(filesIn(out).empty());
    }
}

// Whether every one of the processes has ended: a zombie, or gone.
bool allEnded(const std::vector<pid_t>& pids) {
    for (pid_t pid : pids) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const std::size_t paren = line.rfind(')');
        if (paren == std::string::npos || line.compare(paren, 3, ") Z") != 0) return false;
    }
    return true;
}

// The drawing processes end once they have drawn every frame, and the tool
// reaps them after the video's final write: an interrupt sent when they have
// ended, at a few delays after that, lands in or around that write. Either
// the video is complete and the status is 0, or there is none and the
// signal ended the tool; never both.
TEST_F(VideoTool, AnInterruptAtTheEndLeavesACompleteVideoOrNone) {
    const std::string path = out + "/end.mp4";
    for (int delayMs : {0, 0, 1, 2, 4, 8, 16, 32}) {
        SCOPED_TRACE("interrupted " + std::to_string(delayMs) + " ms after the drawing ended");
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
            execl(kRenderTool.c_str(), kRenderTool.c_str(), "--textures", kTextureDir.c_str(), "--ticks",
                  "60", "--size", "640x480", "--jobs", "2", "--video", path.c_str(), script.c_str(), nullptr);
            _exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::vector<pid_t> workers;
        const auto running = [&] {
            siginfo_t info = {};
            return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
        };
        while (std::chrono::steady_clock::now() < deadline && running()) {
            if (workers.size() < 2) workers = childrenOf(pid);
            if (workers.size() == 2 && allEnded(workers)) break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        kill(pid, SIGINT);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            EXPECT_EQ(filesIn(out), std::vector<std::string>{"end.mp4"});
            EXPECT_EQ(probe(path).frames, 61) << "the video is not complete";
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
            EXPECT_TRUE(filesIn(out).empty()) << "a video stands beside a failure";
        }
        std::filesystem::remove(path);
    }
}

TEST_F(VideoTool, ADrawingProcessThatDiesFailsTheVideo) {
    const pid_t pid = startLongVideo(out, script, out + "/long.gif");
    ASSERT_FALSE(filesIn(out).empty()) << "the video was never started";
    const std::vector<pid_t> workers = childrenOf(pid);
    ASSERT_EQ(workers.size(), 2u);
    kill(workers[1], SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << "status " << status;
    EXPECT_TRUE(filesIn(out).empty());
    EXPECT_NE(kill(workers[0], 0), 0) << "the other drawing process outlived the tool";
}

void noteSignal(int) {}

// The video's own signal handling lasts only as long as its work: a
// caller's handler, an ignored signal and a default are as they were after it.
TEST(VideoRender, GivesBackTheSignalHandlingItFound) {
    TempDir dir;
    struct Before {
        int signal;
        void (*handler)(int);
    };
    const Before before[] = {
        {SIGINT, noteSignal}, {SIGTERM, SIG_DFL}, {SIGHUP, SIG_IGN}, {SIGPIPE, noteSignal}};
    std::vector<struct sigaction> original;
    for (const Before& b : before) {
        struct sigaction action = {};
        action.sa_handler = b.handler;
        sigemptyset(&action.sa_mask);
        original.emplace_back();
        sigaction(b.signal, &action, &original.back());
    }
    VideoJob job;
    job.path = dir.file("clip.gif");
    job.format = VideoFormat::Gif;
    job.width = job.windowWidth = 32;
    job.height = job.windowHeight = 24;
    job.ticks = 3;
    job.workers = 1;
    const ReplayScript script;
    std::string error;
    EXPECT_EQ(renderVideo(job, script, {kTextureDir}, [](const RenderSetup&) {}, error), 0) << error;
    for (std::size_t i = 0; i < original.size(); ++i) {
        struct sigaction now = {};
        sigaction(before[i].signal, &original[i], &now);
        EXPECT_TRUE(now.sa_handler == before[i].handler)
            << strsignal(before[i].signal) << " is not handled as before the video";
    }
}

// A run killed outright cannot remove its temporary file; the next video of
// that name removes it, and only what is provably a leftover: named as its
// own temporary files are, by a process that has gone, and locked by none.
TEST_F(VideoTool, RemovesTheTemporaryFileAKilledRunLeft) {
    const std::string path = out + "/clip.mp4";
    const pid_t killed = startLongVideo(out, script, path);
    ASSERT_FALSE(filesIn(out).empty()) << "the video was never started";
    kill(killed, SIGKILL);
    ASSERT_EQ(waitpid(killed, nullptr, 0), killed);
    ASSERT_EQ(filesIn(out).size(), 1u) << "the killed run left no temporary file";

    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string goneTemp = "clip.mp4.tmp-" + std::to_string(gone) + "-";
    const std::vector<std::string> lookAlikes = {
        "clip.mp4.tmp-" + std::to_string(getpid()) + "-AbC123",  // its process lives
        goneTemp + "locked",                                      // someone holds its lock
        goneTemp + "abc",
        goneTemp + "abcdefg",
        goneTemp + "ab.def",
        "clip.mp4.tmp-XyZ123",
        "clip.mp4.tmp-" + std::to_string(gone) + "x-abcdef",
        "clip.mp4.tmp--abcdef",
        "other.mp4.tmp-" + std::to_string(gone) + "-abcdef",
        "clip.mp4.tmp-" + std::to_string(gone) + "-abcdef.mp4",
    };
    for (const std::string& name : lookAlikes) std::ofstream(out + "/" + name) << "kept";
    const int lock = open((out + "/" + goneTemp + "locked").c_str(), O_RDONLY);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    const std::string target = dir.file("target");
    std::ofstream(target) << "kept";
    ASSERT_EQ(symlink(target.c_str(), (out + "/" + goneTemp + "linked").c_str()), 0);
    ASSERT_EQ(mkdir((out + "/" + goneTemp + "folder").c_str(), 0755), 0);

    const ToolRun run = render({"--ticks", "3", "--size", "32x24", "--video", path, script});
    close(lock);
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> expected = lookAlikes;
    for (const std::string& name : {std::string("clip.mp4"), goneTemp + "linked", goneTemp + "folder"}) {
        expected.push_back(name);
    }
    std::vector<std::string> left = filesIn(out);
    std::sort(expected.begin(), expected.end());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(std::filesystem::exists(target));
}

// The times of a video: where each of its first frames starts and how
// long it lasts.
std::string timesOf(const ProbedVideo& video) {
    std::string text;
    for (std::size_t n = 0; n < video.seconds.size() && n < 8; ++n) {
        text += " " + std::to_string(video.seconds[n]) + "+" + std::to_string(video.durations[n]);
    }
    return text + (video.seconds.size() > 8 ? " ..." : "");
}

const unsigned char kFrameColours[3][3] = {{220, 40, 40}, {40, 220, 40}, {40, 40, 220}};

// Writes three frames of the colours above, `every` ticks apart; `written`
// tells whether that went through.
void writeColouredFrames(const std::string& path, int every, bool& written) {
    written = false;
    VideoFormat kind = VideoFormat::Mp4;
    ASSERT_TRUE(videoFormatForPath(path, kind));
    VideoWriter writer;
    std::string error;
    ASSERT_TRUE(openVideo(path, kind, 32, 24, VideoFrameRate{50, every}, writer, error)) << error;
    std::vector<std::vector<unsigned char>> pictures;
    for (const auto& colour : kFrameColours) {
        pictures.emplace_back(32 * 24 * 4);
        for (std::size_t i = 0; i < pictures.back().size(); i += 4) std::copy(colour, colour + 3, &pictures.back()[i]);
    }
    for (const auto& rgbx : pictures) {
        if (!videoFormatHasPalette(kind)) break;
        ASSERT_TRUE(addVideoPaletteSample(writer, VideoPicture{rgbx.data(), 32, 24}, error)) << error;
    }
    for (const auto& rgbx : pictures) {
        ASSERT_TRUE(writeVideoFrame(writer, VideoPicture{rgbx.data(), 32, 24}, error)) << error;
    }
    ASSERT_TRUE(finishVideo(writer, error)) << error;
    written = true;
}

// The three frames are shown one after another from the start, each from
// its own period on, for three periods in all. A GIF may show a picture
// longer than its delay field holds as repeats of it.
void expectFramesEveryPeriod(const std::string& path, double period) {
    ProbedVideo video;
    std::string error;
    ASSERT_TRUE(probeVideo(path, {}, video, error)) << error;
    ASSERT_GE(video.frames, 3);
    ASSERT_EQ(video.durations.size(), video.seconds.size());
    EXPECT_EQ(video.seconds[0], 0);
    for (std::size_t n = 0; n + 1 < video.seconds.size(); ++n) {
        EXPECT_NEAR(video.seconds[n] + video.durations[n], video.seconds[n + 1], 0.011)
            << "frame " << n << " of" << timesOf(video);
    }
    EXPECT_NEAR(video.seconds.back() + video.durations.back(), 3 * period, 0.011) << timesOf(video);
    // The decoded frame that starts at each period, and the one before it.
    std::vector<int> starts;
    for (int n = 0; n < 3; ++n) {
        const auto at = std::find_if(video.seconds.begin(), video.seconds.end(),
                                     [&](double t) { return std::abs(t - n * period) < 0.011; });
        ASSERT_NE(at, video.seconds.end()) << "no frame starts at " << n * period << " s:" << timesOf(video);
        starts.push_back(static_cast<int>(at - video.seconds.begin()));
    }
    std::vector<int> keep;  // the first and the last decoded frame of each picture, in order
    for (int n = 0; n < 3; ++n) {
        for (int frame : {starts[n], (n < 2 ? starts[n + 1] : video.frames) - 1}) {
            if (keep.empty() || keep.back() != frame) keep.push_back(frame);
        }
    }
    ASSERT_TRUE(probeVideo(path, keep, video, error)) << error;
    ASSERT_EQ(video.pictures.size(), keep.size());
    for (std::size_t k = 0; k < keep.size(); ++k) {
        const int shown =
            static_cast<int>(std::upper_bound(starts.begin(), starts.end(), keep[k]) - starts.begin()) - 1;
        const std::size_t middle = (12 * 32 + 16) * 4;
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(video.pictures[k].pixels[middle + c], kFrameColours[shown][c], 24)
                << "frame " << keep[k] << " is not picture " << shown << " (channel " << c << ")";
        }
    }
}

// Frames K ticks apart, K/50 seconds, for K up to the largest each format
// takes: an overflowing time count would show them at the wrong times, and
// a GIF delay cut to its 16-bit field (655.35 s) would hurry them. Besides
// the largest, each format tries the K on either side of its own limits:
// the mp4 muxer's 32-bit steps of 1/12800 s, libvpx's time base terms of at
// most 10^9, the GIF delay field.
TEST(VideoWriter, KeepsTheTimingOfFramesFarApart) {
    TempDir dir;
    struct Case {
        const char* file;
        std::vector<int> everies;
    };
    const Case cases[] = {
        {"clip.mp4", {1, 8388607, 8388608, INT32_MAX - 1}},
        {"clip.webm", {1, 1000000000, 1000000001, INT32_MAX}},
        {"clip.gif", {1, 32767, 32768, 40000, INT32_MAX}},
    };
    for (const Case& c : cases) {
        for (int every : c.everies) {
            SCOPED_TRACE(std::string(c.file) + " every " + std::to_string(every));
            const std::string path = dir.file(c.file);
            bool written = false;
            writeColouredFrames(path, every, written);
            if (written) expectFramesEveryPeriod(path, every / 50.0);
            std::filesystem::remove(path);
        }
    }
}

// The writer ignores the fourth byte of each pixel: the frame buffer's
// alpha is what the blended pieces left, and a GIF would show a low one as
// a hole.
TEST(VideoWriter, ShowsEveryPixelWhateverItsFourthByte) {
    TempDir dir;
    for (const FormatCase& format : kFormats) {
        SCOPED_TRACE(format.file);
        VideoFormat kind = VideoFormat::Mp4;
        ASSERT_TRUE(videoFormatForPath(format.file, kind));
        const std::string path = dir.file(format.file);
        VideoWriter writer;
        std::string error;
        ASSERT_TRUE(openVideo(path, kind, 64, 48, VideoFrameRate{50, 1}, writer, error)) << error;
        std::vector<unsigned char> rgbx(64 * 48 * 4);
        for (std::size_t i = 0; i < rgbx.size(); i += 4) {
            rgbx[i] = 200;
            rgbx[i + 1] = static_cast<unsigned char>(i / 4 % 64 * 4);
            rgbx[i + 2] = 40;
            rgbx[i + 3] = static_cast<unsigned char>(i / 4 % 2 == 0 ? 0 : 100);
        }
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_TRUE(writeVideoFrame(writer, VideoPicture{rgbx.data(), 64, 48}, error)) << error;
        }
        ASSERT_TRUE(finishVideo(writer, error)) << error;
        ProbedVideo video;
        ASSERT_TRUE(probeVideo(path, {0}, video, error)) << error;
        ASSERT_EQ(video.pictures.size(), 1u);
        // probeVideo makes every pixel opaque; what counts is the colour
        // under it, which a hole in a first frame would not have.
        const RgbaImage& picture = video.pictures[0];
        int lost = 0;
        for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
            const int red = picture.pixels[i], green = picture.pixels[i + 1], blue = picture.pixels[i + 2];
            lost += std::abs(red - 200) > 24 || std::abs(green - rgbx[i + 1]) > 24 || std::abs(blue - 40) > 24;
        }
        EXPECT_EQ(lost, 0) << "pixels that lost their colour, of " << 64 * 48;
    }
}

// Whitespace runs made one space, so that a phrase may be found wherever
// the help breaks its lines.
std::string oneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (space && (out.empty() || out.back() == ' ')) continue;
        out += space ? ' ' : c;
    }
    return out;
}

// The largest K for which the format takes frames K ticks apart (its
// limits refuse every larger one).
int largestEvery(VideoFormat format) {
    std::string error;
    std::int64_t taken = 1, refused = std::int64_t(INT32_MAX) + 1;
    while (refused - taken > 1) {
        const std::int64_t k = (taken + refused) / 2;
        (checkVideoFrameRate(format, VideoFrameRate{50, static_cast<int>(k)}, error) ? taken : refused) = k;
    }
    return static_cast<int>(taken);
}

// A row of the format table is all a format needs: whatever a row lacks
// (a name for the messages, an encoder, a size rule its encoder needs, a
// clock that times its longest frames, a palette for its pixels, a case
// of its own in the read-back tests above) fails here for that row.
TEST(VideoFormats, EveryRowHoldsWhatItsVideosNeed) {
    TempDir dir;
    std::vector<std::string> extensions;
    for (const VideoFormatRow& row : kVideoFormats) {
        const std::string extension = row.extension != nullptr ? row.extension : "";
        SCOPED_TRACE("the row of '" + extension + "'");
        ASSERT_TRUE(extension.size() > 1 && extension[0] == '.');
        EXPECT_EQ(std::find(extensions.begin(), extensions.end(), extension), extensions.end())
            << "two rows of one extension";
        extensions.push_back(extension);
        EXPECT_EQ(&videoFormatRow(row.format), &row) << "its format is another row's";

        // A file name finds it, in any letter case.
        std::string upper = extension;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const std::string& name : {"clip" + extension, "a.b/clip" + upper}) {
            VideoFormat found = row.format == VideoFormat::Mp4 ? VideoFormat::Gif : VideoFormat::Mp4;
            EXPECT_TRUE(videoFormatForPath(name, found) && found == row.format) << name;
        }

        for (const char* text : {row.aVideo, row.name, row.codecLabel, row.muxer, row.muxerOptions,
                                 row.encoder, row.encoderOptions}) {
            ASSERT_NE(text, nullptr) << "a text left out";
        }
        EXPECT_NE(std::string(row.aVideo).find(extension), std::string::npos) << row.aVideo;
        EXPECT_NE(std::string(row.name), "");
        EXPECT_EQ(row.pixels == VideoPixels::Palette,
                  row.palette.genOptions != nullptr && row.palette.useOptions != nullptr)
            << "palette filters for the pixels";
        EXPECT_EQ(row.track.option != nullptr, row.track.floor > 0 && row.track.stepLimit > 1)
            << "a track rule given in part";

        // The read-back tests take the formats from their own table.
        const auto readBack = std::find_if(std::begin(kFormats), std::end(kFormats), [&](const FormatCase& c) {
            return c.file == "clip" + extension;
        });
        EXPECT_NE(readBack, std::end(kFormats)) << "no read-back case clip" << extension;

        // An odd size, made one it can store, is written at that size; one it
        // would change is refused as it is.
        int width = 33, height = 25;
        fitVideoFrameSize(row.format, width, height);
        std::string error;
        EXPECT_TRUE(checkVideoFrameSize(row.format, width, height, error)) << error;
        if (width != 33 || height != 25) {
            EXPECT_FALSE(checkVideoFrameSize(row.format, 33, 25, error));
            EXPECT_NE(error.find(row.aVideo), std::string::npos) << error;
        }
        const std::string path = dir.file("clip" + extension);
        VideoWriter writer;
        ASSERT_TRUE(openVideo(path, row.format, width, height, VideoFrameRate{50, 1}, writer, error)) << error;
        const std::vector<unsigned char> rgbx(static_cast<std::size_t>(width) * height * 4, 128);
        for (int frame = 0; frame < 2; ++frame) {
            ASSERT_TRUE(writeVideoFrame(writer, VideoPicture{rgbx.data(), width, height}, error)) << error;
        }
        ASSERT_TRUE(finishVideo(writer, error)) << error;
        ProbedVideo video;
        ASSERT_TRUE(probeVideo(path, {}, video, error)) << error;
        EXPECT_EQ(video.width, width);
        EXPECT_EQ(video.height, height);
        if (readBack != std::end(kFormats)) {
            EXPECT_EQ(video.codec, readBack->codec);
        }
        std::filesystem::remove(path);

        // The farthest apart its limits let frames be, they keep their times;
        // a limit it refuses by names the format.
        const int every = largestEvery(row.format);
        if (every < INT32_MAX) {
            EXPECT_FALSE(checkVideoFrameRate(row.format, VideoFrameRate{50, every + 1}, error));
            EXPECT_NE(error.find(row.aVideo), std::string::npos) << error;
        }
        SCOPED_TRACE("every " + std::to_string(every));
        bool written = false;
        writeColouredFrames(path, every, written);
        if (written) expectFramesEveryPeriod(path, every / 50.0);
        std::filesystem::remove(path);
    }
}

// What the help and the messages say of the formats comes from the rows,
// so a new row reaches each of them.
TEST_F(VideoTool, TheHelpAndTheMessagesNameEveryFormat) {
    const ToolRun help = render({"--help"});
    ASSERT_EQ(help.status, 0) << help.output;
    const std::string shown = oneLine(help.output);
    const std::size_t own = shown.find("format's own (");
    ASSERT_NE(own, std::string::npos) << shown;
    const std::string encoders = shown.substr(own, shown.find(')', own) - own);
    const std::size_t even = shown.find("odd side made even for ");
    const std::string evened = even == std::string::npos ? "" : shown.substr(even, shown.find(')', even) - even);

    const ToolRun unknown = render({"--video", out + "/clip.avi", script});
    EXPECT_EQ(unknown.status, 2) << unknown.output;
    setenv("THALASSOR_VIDEO_ENCODER", "no-such-encoder", 1);
    const ToolRun noEncoder = render({"--ticks", "1", "--video", out + "/clip" + kVideoFormats[0].extension, script});
    unsetenv("THALASSOR_VIDEO_ENCODER");
    EXPECT_EQ(noEncoder.status, 2) << noEncoder.output;
    const std::size_t another = noEncoder.output.find("choose another of ");
    ASSERT_NE(another, std::string::npos) << noEncoder.output;
    const std::string others = noEncoder.output.substr(another);

    for (const VideoFormatRow& row : kVideoFormats) {
        SCOPED_TRACE(row.extension);
        const std::string file = std::string("FILE") + row.extension;
        const std::string label = row.codecLabel;
        EXPECT_NE(shown.find(label.empty() ? file : file + " (" + label + ")"), std::string::npos) << shown;
        EXPECT_NE(encoders.find(row.encoder), std::string::npos) << encoders;
        EXPECT_EQ(evened.find(row.extension) != std::string::npos, row.size == VideoSizeRule::EvenSides)
            << "'" << evened << "'";
        EXPECT_NE(unknown.output.find(row.extension), std::string::npos) << unknown.output;
        EXPECT_NE(others.find(row.extension), std::string::npos) << others;
    }
}

}  // namespace
