// Runs a command-line tool as a user would and collects what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>
#include <string>

struct ToolRun {
    int status = -1;     // exit status, or -1 when the tool did not exit normally
    std::string output;  // standard output and standard error together
};

inline std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs tool with args, standard input from stdinPath, in workdir ("": the
// test's own working directory).
inline ToolRun runTool(const std::string& tool, const std::vector<std::string>& args,
                       const std::string& stdinPath = "/dev/null", const std::string& workdir = "") {
    std::string command = workdir.empty() ? "" : "cd " + shellQuote(workdir) + " && ";
    command += shellQuote(tool);
    for (const std::string& arg : args) command += " " + shellQuote(arg);
    command += " <" + shellQuote(stdinPath) + " 2>&1";
    ToolRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int raw = pclose(pipe);
    if (raw != -1 && WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
    return run;
}

// A fresh empty directory that is removed with everything in it.
struct TempDir {
    std::string path;
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "thalassor-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
};
