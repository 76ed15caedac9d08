// Texture files that are missing, empty, short, oversized, unreadable or a
// directory, loaded in-process on a headless context: what the loader
// reports, what it builds, and that a failed load leaves no texture behind.
// Also replays the texture fuzz corpus.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/texture_input.h"
#include "platform/egl/offscreen_context.h"
#include "render/gl_headers.h"
#include "render/texture.h"

namespace fs = std::filesystem;

namespace {

class TextureFaults : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        contextReady = createOffscreenContext(16, 16, context, error);
        contextError = error;
    }
    static void TearDownTestSuite() { destroyOffscreenContext(context); }

    void SetUp() override {
        ASSERT_TRUE(contextReady) << "no offscreen context: " << contextError;
        char name[] = "/tmp/thalassor-texture-faults-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        // Searchable by everyone, so an unprivileged child can reach its files.
        chmod(dir.c_str(), 0755);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    std::string writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = dir + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static OffscreenContext context;
    static bool contextReady;
    static std::string contextError;
    std::string dir;
};

OffscreenContext TextureFaults::context;
bool TextureFaults::contextReady = false;
std::string TextureFaults::contextError;

std::vector<std::uint8_t> pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1 + i / 1024);
    return bytes;
}

// Texture names used by no other case, so each starts without an object.
constexpr int kMissingName = 201;
constexpr int kDirectoryName = 202;
constexpr int kUnreadableName = 203;

TEST_F(TextureFaults, FilesThatOpenLoadWhateverTheirLength) {
    const std::size_t sizes[] = {0,      1,      4,           1000,        kFuzzTextureBytes - 1,
                                 kFuzzTextureBytes, kFuzzTextureBytes + 1, 4 * kFuzzTextureBytes};
    for (const std::size_t size : sizes) {
        const std::vector<std::uint8_t> bytes = pattern(size);
        EXPECT_EQ(loadTextureFromBytes(bytes.data(), bytes.size(), dir + "/sand.raw"), "")
            << "file of " << size << " bytes";
    }
}

TEST_F(TextureFaults, MissingFileFailsAndCreatesNoTexture) {
    EXPECT_EQ(loadTexture(kMissingName, (dir + "/sand.raw").c_str(), 256, 256), 0);
    EXPECT_EQ(glIsTexture(kMissingName), GL_FALSE);
}

TEST_F(TextureFaults, DirectoryInPlaceOfTheFileFailsAndCreatesNoTexture) {
    const std::string path = dir + "/sand.raw";
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    EXPECT_EQ(loadTexture(kDirectoryName, path.c_str(), 256, 256), 0);
    EXPECT_EQ(glIsTexture(kDirectoryName), GL_FALSE);
}

// Mode 000 stops everyone but root, and tests often run as root: the load
// then runs in a child that has given up root for the unprivileged user.
TEST_F(TextureFaults, UnreadableFileFailsAndCreatesNoTexture) {
    const std::string path = writeFile("sand.raw", pattern(kFuzzTextureBytes));
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    constexpr uid_t kNobody = 65534;

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        char verdict = 'r';  // ran the load as a user that cannot read the file
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) verdict = 's';
        if (verdict == 'r' && std::fopen(path.c_str(), "rb") != nullptr) verdict = 'o';
        // The load returns before any graphics call when the file does not
        // open, so the child needs no context of its own.
        if (verdict == 'r') verdict = loadTexture(kUnreadableName, path.c_str(), 256, 256) == 0 ? '0' : '1';
        (void)!write(pipeEnds[1], &verdict, 1);
        _exit(0);
    }
    close(pipeEnds[1]);
    char verdict = '?';
    (void)!read(pipeEnds[0], &verdict, 1);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (verdict == 's') GTEST_SKIP() << "cannot drop root to uid 65534 here, so mode 000 stays readable";
    if (verdict == 'o') GTEST_SKIP() << "the file is readable even without permissions (a capability?)";
    EXPECT_EQ(verdict, '0') << "loadTexture on an unreadable file ('1' means it returned 1)";
    EXPECT_EQ(glIsTexture(kUnreadableName), GL_FALSE);
}

// The seeds, and what long fuzz runs grew (a folder only when they grew
// something).
TEST_F(TextureFaults, FuzzCorpusFilesAllLoad) {
    int files = 0;
    for (const char* corpus : {THALASSOR_TEXTURE_CORPUS, THALASSOR_TEXTURE_GROWN}) {
        if (!fs::is_directory(corpus)) continue;
        for (const auto& entry : fs::directory_iterator(corpus)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                                  std::istreambuf_iterator<char>());
            EXPECT_EQ(loadTextureFromBytes(bytes.data(), bytes.size(), dir + "/corpus.raw"), "")
                << entry.path();
            ++files;
        }
    }
    EXPECT_GT(files, 0) << "no corpus in " << THALASSOR_TEXTURE_CORPUS;
}

}  // namespace
