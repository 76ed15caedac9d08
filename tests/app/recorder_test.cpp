// The recorder against the replay that verifies it: a session run through the
// frame clock and the input callbacks, as the program wires them, is
// recorded, and the recording replays to the same checkpoints. Frames are
// stood in for by what their drawing does to the world (the displayed pose).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/events.h"
#include "app/frame_clock.h"
#include "app/input.h"
#include "app/program_state.h"
#include "app/recorder.h"
#include "app/scene_state.h"
#include "replay/world_json.h"
#include "sim/random.h"
#include "sim/display_pose.h"
#include "sim/world.h"
#include "tests/support/tool_runner.h"
#include "tests/app/stdout_capture.h"
#include "app/replay_runner.h"

namespace {

int quits = 0;
void countQuit() { ++quits; }

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find('\n', pos);
        out.push_back(text.substr(pos, end - pos));
        pos = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

std::string stateNow() {
    std::string out;
    WorldJsonOptions options;
    options.bubbleSlots = true;
    options.shadow = true;
    appendWorldJson(out, 0, program, options);
    return out + " rng " + std::to_string(randomState());
}

class Recorder : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("session.txt");

    void SetUp() override {
        savedQuit_ = quitHandler;
        savedHooks_ = frameClockHooks;
        quitHandler = countQuit;
        fresh();
    }
    void TearDown() override {
        finishRecording();
        quitHandler = savedQuit_;
        frameClockHooks = savedHooks_;
    }

    // A new process: the world at its initial values, then the program's
    // start-up without a window.
    static void fresh() {
        finishRecording();
        resetWorld();
        resetProgramState();
        initSceneState();
        startClock(kTickMs);
        quits = 0;
    }

    // An event as the window's callbacks hand it on.
    static void key(unsigned char k) { deliverEvent(ReplayEventKind::Keyboard, k); }
    static void keyUp(unsigned char k) { deliverEvent(ReplayEventKind::KeyboardUp, k); }
    static void mouse(int button, int state, int x, int y) {
        deliverEvent(ReplayEventKind::Mouse, button, state, x, y);
    }
    static void motion(int x, int y) { deliverEvent(ReplayEventKind::Motion, x, y); }
    static void windowStatus(int state) { deliverEvent(ReplayEventKind::WindowStatus, state); }
    static void reshape(int w, int h) { deliverEvent(ReplayEventKind::Reshape, w, h); }
    // What the program does for a frame before it draws it.
    static void frame() { deliverEvent(ReplayEventKind::Display); }
    // One idle call that runs n ticks, then its frame.
    static void idle(int n) {
        runTicks(n);
        frame();
    }

    // Keys, a burst, pause with driving and single steps, drags in both
    // views, a resize and a hidden window, ticks run in uneven batches.
    static void session() {
        reshape(640, 480);  // before the first frame: shown by the size line
        frame();
        idle(3);
        key('w');
        idle(7);
        key(9);
        keyUp(9);
        idle(45);
        keyUp('w');
        key(13);  // pause after one more step
        idle(2);
        key('d');  // the vessel moves while paused; only frames show it
        idle(1);
        idle(1);
        keyUp('d');
        for (int i = 0; i < 60; ++i) idle(1);  // still paused at tick 100
        key(13);
        idle(2);
        key(8);  // resume
        idle(20);
        key('2');
        mouse(0, 0, 100, 100);
        motion(120, 90);
        idle(1);
        motion(130, 95);
        mouse(0, 1, 130, 95);
        key('1');
        mouse(2, 0, 50, 50);
        motion(50, 80);
        mouse(2, 1, 50, 80);
        reshape(800, 600);
        frame();
        key('q');
        windowStatus(0);  // hidden: 'q' is let go
        idle(60);
        windowStatus(1);
        idle(33);
    }

    ReplayScript recorded() {
        ReplayScript script;
        std::string error;
        EXPECT_TRUE(parseReplayScript(readAll(path), "session", script, error)) << error;
        return script;
    }

private:
    void (*savedQuit_)() = nullptr;
    FrameClockHooks savedHooks_{};
};

TEST_F(Recorder, ASessionReplaysToEveryCheckpoint) {
    std::string error;
    ASSERT_TRUE(startRecording(path, error)) << error;
    session();
    key(27);  // quit: the closing line, then the program's own quit
    EXPECT_EQ(quits, 1);

    const std::vector<std::string> text = lines(readAll(path));
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(text[0], "# thalassor recording 1");
    EXPECT_EQ(text[1], "# size 640 480");
    EXPECT_EQ(text[2], "0 display") << "the first frame shows the vessel's pose";
    EXPECT_EQ(text[text.size() - 2], "235 keyboard 27");
    EXPECT_EQ(text.back(), "# ticks 235");

    const ReplayScript script = recorded();
    resetWorld();  // the replay starts from a new process's world
    resetProgramState();
    ASSERT_EQ(script.checkpoints.size(), 4u);
    EXPECT_EQ(script.checkpoints[3].tick, 200);
    const VerifyOutcome outcome = verifyRecording(script);
    EXPECT_EQ(verifyReport(outcome), "verified 4 checkpoints over 235 ticks");
    EXPECT_TRUE(outcome.replay.quit);

    int displays = 0, reshapes = 0;
    for (const ReplayEvent& e : script.events) {
        displays += e.kind == ReplayEventKind::Display;
        reshapes += e.kind == ReplayEventKind::Reshape;
    }
    EXPECT_EQ(reshapes, 1) << "the reshape before the first frame is in the size line";
    EXPECT_GT(displays, 2) << "frames while paused and moving refresh the pose";
}

TEST_F(Recorder, WithoutTheDisplayEventsAPausedCheckpointDiffers) {
    // Why frames are on record: while paused the tick leaves the displayed
    // pose alone, the frame refreshes it, and a checkpoint sees it.
    std::string error;
    ASSERT_TRUE(startRecording(path, error)) << error;
    session();
    finishRecording();
    ReplayScript script = recorded();
    resetWorld();
    resetProgramState();
    std::vector<ReplayEvent> kept;
    for (const ReplayEvent& e : script.events) {
        if (e.kind != ReplayEventKind::Display) kept.push_back(e);
    }
    script.events = kept;
    const VerifyOutcome outcome = verifyRecording(script);
    EXPECT_EQ(outcome.result, VerifyOutcome::Result::Differs);
    EXPECT_EQ(outcome.differing.tick, 100) << verifyReport(outcome);
}

TEST_F(Recorder, TheSizeLineIsTheWindowAtTheFirstFrame) {
    // A window manager may resize the window between its first status and
    // its first frame: the lines before the frame wait for the size line,
    // and the resizes among them are in it.
    std::string error;
    ASSERT_TRUE(startRecording(path, error)) << error;
    windowStatus(1);
    reshape(640, 480);
    key('w');
    reshape(1200, 900);
    frame();
    reshape(1000, 700);
    finishRecording();
    EXPECT_EQ(readAll(path), "# thalassor recording 1\n# size 1200 900\n0 windowstatus 1\n"
                             "0 keyboard 119\n0 display\n0 reshape 1000 700\n# ticks 0\n");
}

TEST_F(Recorder, WithoutAFrameTheFirstCheckpointWritesTheSizeLine) {
    // Started iconified, the window draws nothing until it is shown.
    std::string error;
    ASSERT_TRUE(startRecording(path, error)) << error;
    windowStatus(0);
    reshape(300, 200);
    runTicks(49);
    key('w');
    runTicks(1);
    const std::vector<std::string> text = lines(readAll(path));
    ASSERT_EQ(text.size(), 5u);
    EXPECT_EQ(text[1], "# size 300 200");
    EXPECT_EQ(text[2], "0 windowstatus 0");
    EXPECT_EQ(text[3], "49 keyboard 119");
    EXPECT_EQ(text[4].rfind("# state 50 ", 0), 0u) << text[4];
}

TEST_F(Recorder, OnlyObserves) {
    session();
    const std::string unrecorded = stateNow();
    fresh();
    std::string error;
    ASSERT_TRUE(startRecording(path, error)) << error;
    session();
    EXPECT_EQ(stateNow(), unrecorded);
}

TEST_F(Recorder, EveryQuitPathClosesTheRecordingOnce) {
    struct Case {
        const char* name;
        std::function<void()> quit;
        const char* lastEvent;
    };
    const Case cases[] = {
        {"Esc", [] { key(27); }, "12 keyboard 27"},
        {"'0'", [] { key('0'); }, "12 keyboard 48"},
        {"menu Exit", [] { deliverEvent(ReplayEventKind::Menu, 0); }, "12 menu 0"},
        {"window closed", [] { finishRecording(); }, nullptr},
    };
    for (const Case& c : cases) {
        fresh();
        std::remove(path.c_str());  // each case records anew
        std::string error;
        ASSERT_TRUE(startRecording(path, error)) << error;
        frame();
        idle(12);
        c.quit();
        finishRecording();  // a second close writes nothing more
        const std::vector<std::string> text = lines(readAll(path));
        EXPECT_EQ(text.back(), "# ticks 12") << c.name;
        if (c.lastEvent) {
            EXPECT_EQ(text[text.size() - 2], c.lastEvent) << c.name;
        }
        EXPECT_EQ(std::count(text.begin(), text.end(), "# ticks 12"), 1) << c.name;
        EXPECT_EQ(quits, c.lastEvent ? 1 : 0) << c.name;
        EXPECT_EQ(quitHandler, countQuit) << c.name << ": the quit handler is given back";
        EXPECT_EQ(frameClockHooks.tickRan, nullptr) << c.name;
    }
}

TEST_F(Recorder, AFileThatCannotBeOpenedRecordsNothingAndHooksNothing) {
    std::string error;
    EXPECT_FALSE(startRecording(dir.file("no/such/dir/session.txt"), error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(startRecording(dir.path, error)) << "a directory";
    EXPECT_FALSE(recordingActive());
    EXPECT_EQ(quitHandler, countQuit);
    EXPECT_EQ(frameClockHooks.tickRan, nullptr);
    session();
    key(27);
    EXPECT_EQ(quits, 1);
}

// Only a regular file is recorded to. A FIFO without a reader would block a
// plain open until one came; if the open does block, the guard opens the
// reader after a while so that the test fails instead of hanging.
TEST_F(Recorder, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    struct Case {
        const char* name;
        std::string path;
        bool withReader;  // a FIFO opens for writing only when someone reads it
    };
    const Case cases[] = {
        {"a FIFO that nobody reads", fifo, false},
        {"a FIFO with a reader", fifo, true},
        {"a device", "/dev/null", false},
        {"a full device", "/dev/full", false},
        {"a directory", dir.path, false},
    };
    for (const Case& c : cases) {
        const int reader = c.withReader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        std::atomic<bool> returned{false};
        int rescue = -1;  // kept open until the recording is closed
        std::thread guard([&] {
            for (int i = 0; i < 500 && !returned; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (!returned) rescue = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        });
        std::string error;
        const bool started = startRecording(c.path, error);
        returned = true;
        guard.join();
        finishRecording();
        if (reader >= 0) close(reader);
        if (rescue >= 0) close(rescue);
        EXPECT_FALSE(started) << c.name;
        EXPECT_EQ(error, "not a regular file") << c.name;
        EXPECT_FALSE(recordingActive()) << c.name;
        EXPECT_EQ(quitHandler, countQuit) << c.name;
        EXPECT_EQ(frameClockHooks.tickRan, nullptr) << c.name;
    }
    struct stat named {};
    ASSERT_EQ(stat(fifo.c_str(), &named), 0);
    EXPECT_TRUE(S_ISFIFO(named.st_mode)) << "the FIFO is left as it was";
}

// A recording goes to a new file only: an earlier recording (or any file)
// named by mistake, directly or through a link, is left as it was.
TEST_F(Recorder, AnExistingFileOrLinkIsRefusedAndKeptByteForByte) {
    const std::string old = "# thalassor recording 1\n# size 640 480\n17 keyboard 119\n" +
                            std::string(10000, 'x') + "\n";
    const std::string target = dir.file("earlier.txt");
    {
        std::ofstream out(target, std::ios::binary);
        out << old;
    }
    const std::string link = dir.file("link.txt");
    const std::string dangling = dir.file("dangling.txt");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << std::strerror(errno);
    ASSERT_EQ(symlink(dir.file("nothing-here.txt").c_str(), dangling.c_str()), 0);
    struct Case {
        const char* name;
        std::string path;
        const char* error;
    };
    const Case cases[] = {
        {"an earlier recording", target, "the file exists, and a recording never replaces one"},
        {"a link to it", link, "a symbolic link, and a recording is never written through one"},
        {"a link to nothing", dangling,
         "a symbolic link, and a recording is never written through one"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(startRecording(c.path, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_FALSE(recordingActive()) << c.name;
        EXPECT_EQ(quitHandler, countQuit) << c.name;
        EXPECT_EQ(frameClockHooks.tickRan, nullptr) << c.name;
        session();
        finishRecording();
        EXPECT_EQ(readAll(target), old) << c.name;
    }
    EXPECT_FALSE(std::ifstream(dir.file("nothing-here.txt")).good())
        << "nothing is made where a link points";
    // A new file beside them is recorded to as usual.
    fresh();
    std::string error;
    ASSERT_TRUE(startRecording(path, error)) << error;
    finishRecording();
    EXPECT_EQ(readAll(path), "# thalassor recording 1\n# size 640 480\n# ticks 0\n");
}

// A file that may grow to a given size only, as a full disk: the process's
// file size limit, with the signal that exceeding it sends ignored, so the
// write fails (EFBIG) instead.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }
    void lift() {
        if (!ok_) return;
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedSignal_);
        ok_ = false;
    }

private:
    rlimit saved_{};
    void (*savedSignal_)(int) = SIG_DFL;
    bool ok_ = false;
};

TEST_F(Recorder, AFailedWriteStopsTheRecordingWithOneWarningAndAddsNothingAfter) {
    // The whole session, for what the cut one must be the start of.
    std::string error;
    ASSERT_TRUE(startRecording(path, error)) << error;
    session();
    key(27);
    const std::string whole = readAll(path);
    // A cut inside a line, after the first checkpoint, well before the end.
    const std::size_t room = whole.find("# state 100 ") + 5;
    ASSERT_LT(room + 100, whole.size());

    fresh();
    const std::string cut = dir.file("cut.txt");
    std::string warnings, console;
    {
        StdoutCapture err(stderr);
        StdoutCapture out;
        {
            FileSizeLimit limit(room);
            ASSERT_TRUE(limit.ok());
            ASSERT_TRUE(startRecording(cut, error)) << error;
            session();
            EXPECT_FALSE(recordingActive()) << "the recording stopped at the failed write";
            limit.lift();
            // Room again: still nothing more is written, and the quit is
            // not held up.
            idle(60);
            key(27);
        }
        warnings = err.text();
        console = out.text();
    }
    EXPECT_EQ(warnings, "Recording stopped: cannot write to " + cut + " (File too large)\n");
    EXPECT_EQ(console, "") << "warnings go to standard error";
    EXPECT_EQ(quits, 1) << "the program quits as usual";
    EXPECT_EQ(quitHandler, countQuit);
    EXPECT_EQ(frameClockHooks.tickRan, nullptr);
    EXPECT_EQ(readAll(cut), whole.substr(0, room)) << "what went out before the failure, only";
}

TEST_F(Recorder, WithoutARecordingNothingIsWritten) {
    session();
    key(27);
    EXPECT_FALSE(recordingActive());
    EXPECT_EQ(frameClockHooks.tickRan, nullptr);
    EXPECT_FALSE(std::ifstream(path).good());
}

}  // namespace
