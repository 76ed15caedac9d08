// thalassor-render --video on minute.txt, a minute of the real program
// recorded by record_minute.py (3017 ticks, so 3018 frames at 640 x 480),
// for each format: the wall-clock time of the whole run, the frames per
// second (50 or more keeps up with the recording) and the file's size. Run
// once each; a run takes tens of seconds.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

const std::string kRenderTool = THALASSOR_RENDER_TOOL;
const std::string kTextureDir = THALASSOR_TEXTURE_DIR;
const std::string kRecording = THALASSOR_MINUTE_RECORDING;
constexpr double kFrames = 3018;  // ticks 0 to 3017

const char* const kFiles[] = {"minute.mp4", "minute.webm", "minute.gif"};

// Runs the tool and waits for it; its exit status, or -1.
int runTool(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(kRenderTool.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(kRenderTool.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Arguments: the format (0 mp4, 1 webm, 2 gif) and the drawing processes
// (0: the tool's default for this machine).
void renderMinute(benchmark::State& state) {
    const char* file = kFiles[state.range(0)];
    const int jobs = static_cast<int>(state.range(1));
    const char* dir = std::getenv("TMPDIR");
    const std::string path = std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") +
                             "/thalassor-bench-" + std::to_string(getpid()) + "-" + file;
    std::vector<std::string> args = {"--textures", kTextureDir, "--video", path};
    if (jobs > 0) {
        args.push_back("--jobs");
        args.push_back(std::to_string(jobs));
    }
    args.push_back(kRecording);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = runTool(args);
        const auto end = std::chrono::steady_clock::now();
        if (status != 0) {
            state.SkipWithError(("thalassor-render exited with " + std::to_string(status)).c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    struct stat info;
    if (stat(path.c_str(), &info) == 0) state.counters["MiB"] = info.st_size / 1048576.0;
    state.counters["framesPerSecond"] =
        benchmark::Counter(kFrames * state.iterations(), benchmark::Counter::kIsRate);
    std::remove(path.c_str());
}
BENCHMARK(renderMinute)
    ->ArgNames({"format", "jobs"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
