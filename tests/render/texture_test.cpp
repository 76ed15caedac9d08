// The texture loader against files of every length: missing, exact, longer,
// empty, short, and a path that is a directory; and mipmaps it cannot build.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "render/texture.h"
#include "sim/world.h"
#include "tests/render/render_fixture.h"

namespace {

constexpr int kSide = 256;
constexpr std::size_t kImageBytes = std::size_t(kSide) * kSide * 4;  // 262,144

class TextureLoader : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        directory_ = ::testing::TempDir() + "thalassor_textures_" + std::to_string(getpid()) + "/";
        mkdir(directory_.c_str(), 0700);
    }

    void TearDown() override {
        for (const std::string& path : written_) std::remove(path.c_str());
        rmdir(directory_.c_str());
        glDeleteTextures(1, &kFreshName);
    }

    // A full-size file of one RGBA colour.
    std::string writeSolidFile(const std::string& name, unsigned char r, unsigned char g, unsigned char b) {
        const std::string path = directory_ + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr) << path;
        if (file == nullptr) return path;
        std::vector<unsigned char> data(kImageBytes);
        for (std::size_t k = 0; k < kImageBytes; k += 4) {
            data[k] = r;
            data[k + 1] = g;
            data[k + 2] = b;
            data[k + 3] = 255;
        }
        std::fwrite(data.data(), 1, data.size(), file);
        std::fclose(file);
        written_.push_back(path);
        return path;
    }

    // A file of `bytes` bytes whose byte k is (k * 7 + 3) mod 251, never 0.
    std::string writeFile(const std::string& name, std::size_t bytes) {
        const std::string path = directory_ + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr) << path;
        if (file == nullptr) return path;
        std::vector<unsigned char> data(bytes);
        for (std::size_t k = 0; k < bytes; ++k) data[k] = pattern(k);
        if (!data.empty()) std::fwrite(data.data(), 1, data.size(), file);
        std::fclose(file);
        written_.push_back(path);
        return path;
    }

    static unsigned char pattern(std::size_t k) { return static_cast<unsigned char>((k * 7 + 3) % 251 + 1); }

    // The full-size image the texture object holds at level 0.
    std::vector<unsigned char> levelZero() {
        std::vector<unsigned char> texels(kImageBytes, 0xAB);
        glBindTexture(GL_TEXTURE_2D, kFreshName);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return texels;
    }

    // The first fileBytes bytes must be the file's, the rest zero.
    void expectFileThenZeros(const std::vector<unsigned char>& texels, std::size_t fileBytes) {
        std::size_t wrong = 0;
        std::size_t firstWrong = 0;
        for (std::size_t k = 0; k < kImageBytes; ++k) {
            const unsigned char expected = k < fileBytes ? pattern(k) : 0;
            if (texels[k] != expected && wrong++ == 0) firstWrong = k;
        }
        EXPECT_EQ(wrong, 0u) << "first wrong byte " << firstWrong << " is " << int(texels[firstWrong])
                             << ", expected " << int(firstWrong < fileBytes ? pattern(firstWrong) : 0);
    }

    // Open descriptors of this process.
    static int openFileCount() {
        int count = 0;
        if (DIR* fds = opendir("/proc/self/fd")) {
            while (readdir(fds) != nullptr) ++count;
            closedir(fds);
        }
        return count;
    }

    static constexpr GLuint kFreshName = 321;  // not used by the scene
    std::string directory_;
    std::vector<std::string> written_;
};

TEST_F(TextureLoader, MissingFileReturnsZeroAndCreatesNoTexture) {
    EXPECT_EQ(loadTexture(kFreshName, (directory_ + "no_such.raw").c_str(), kSide, kSide), 0);
    EXPECT_EQ(glIsTexture(kFreshName), GLboolean(GL_FALSE));
}

TEST_F(TextureLoader, DirectoryPathCountsAsAFileThatCannotBeOpened) {
    EXPECT_EQ(loadTexture(kFreshName, directory_.c_str(), kSide, kSide), 0);
    EXPECT_EQ(glIsTexture(kFreshName), GLboolean(GL_FALSE));
}

struct LengthCase {
    const char* name;
    std::size_t fileBytes;
};

class TextureFileLength : public TextureLoader, public ::testing::WithParamInterface<LengthCase> {};

// Any file that opens counts as loaded: the texture holds the file's first
// 262,144 bytes, and zeros where a short file ends early. The loader tells
// the file's length, and a length other than the picture's gets a warning
// that names the file and both lengths.
TEST_P(TextureFileLength, LoadsTheFileBytesAndZeroFillsTheRest) {
    const LengthCase& c = GetParam();
    const std::string path = writeFile(std::string(c.name) + ".raw", c.fileBytes);
    TextureFileInfo info;
    ASSERT_EQ(loadTexture(kFreshName, path.c_str(), kSide, kSide, &info), 1);
    EXPECT_EQ(glIsTexture(kFreshName), GLboolean(GL_TRUE));
    expectFileThenZeros(levelZero(), c.fileBytes);
    EXPECT_EQ(info.fileBytes, static_cast<long long>(c.fileBytes));
    EXPECT_EQ(info.expectedBytes, static_cast<long long>(kImageBytes));
    const std::string warning = textureSizeWarning(path.c_str(), info);
    if (c.fileBytes == kImageBytes) {
        EXPECT_EQ(warning, "");
    } else {
        const std::string said = c.fileBytes < kImageBytes ? "the missing texels are zero"
                                                           : "the bytes beyond are not used";
        EXPECT_EQ(warning, "texture file " + path + " has " + std::to_string(c.fileBytes) +
                               " bytes, expected 262144; " + said);
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, TextureFileLength,
                         ::testing::Values(LengthCase{"exact", kImageBytes}, LengthCase{"longer", kImageBytes + 5000},
                                           LengthCase{"empty", 0}, LengthCase{"short", 1000},
                                           LengthCase{"short_mid_block", kSide * kSide + 77}),
                         [](const auto& info) { return std::string(info.param.name); });

// A picture size the mipmap builder rejects: the load fails like a missing
// file and leaves no texture object behind, though the file opened.
TEST_F(TextureLoader, MipmapsThatCannotBeBuiltFailAndLeaveNoTexture) {
    const std::string path = writeFile("rejected.raw", kImageBytes);
    const struct {
        int width, height;
    } sizes[] = {{0, kSide}, {kSide, 0}, {-4, kSide}};
    for (const auto& size : sizes) {
        EXPECT_EQ(loadTexture(kFreshName, path.c_str(), size.width, size.height), 0)
            << size.width << " x " << size.height;
        EXPECT_EQ(glIsTexture(kFreshName), GLboolean(GL_FALSE)) << size.width << " x " << size.height;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Every way through the loader gives its file back.
TEST_F(TextureLoader, ClosesTheFileOnEveryPath) {
    const std::string exact = writeFile("exact.raw", kImageBytes);
    const std::string shortFile = writeFile("short.raw", 10);
    const struct {
        const char* name;
        std::string path;
        int width;
    } cases[] = {{"loaded", exact, kSide},
                 {"short", shortFile, kSide},
                 {"directory", directory_, kSide},
                 {"mipmaps rejected", exact, 0}};
    for (const auto& c : cases) {
        const int before = openFileCount();
        loadTexture(kFreshName, c.path.c_str(), c.width, kSide);
        EXPECT_EQ(openFileCount(), before) << c.name << ": a file was left open";
    }
}

TEST_F(TextureLoader, TextureIsMipmappedWithNearestMipmapFilterAndRepeat) {
    const std::string path = writeFile("settings.raw", kImageBytes);
    ASSERT_EQ(loadTexture(kFreshName, path.c_str(), kSide, kSide), 1);
    GLint unpackAlignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    EXPECT_EQ(unpackAlignment, 1);
    glBindTexture(GL_TEXTURE_2D, kFreshName);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_NEAREST_MIPMAP_NEAREST);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_REPEAT);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
    EXPECT_EQ(value, GL_REPEAT);
    // The chain runs down to 1 x 1 at level 8.
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 8, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

struct SurfaceCase {
    const char* name;
    int textureName;
    bool SceneTextures::*flag;
};

class TextureFlag : public TextureLoader, public ::testing::WithParamInterface<SurfaceCase> {
protected:
    void TearDown() override {
        const GLuint name = GLuint(GetParam().textureName);
        glDeleteTextures(1, &name);
        TextureLoader::TearDown();
    }
};

// With its flag at 0 a surface is drawn untextured even though its texture
// exists; with the flag at 1 the texture modulates the same lit material, so
// a white image gives exactly the untextured picture and a red one removes
// green and blue from the surface.
TEST_P(TextureFlag, FlagZeroDrawsTheSameMaterialUntextured) {
    const SurfaceCase& c = GetParam();
    const Frame untextured = renderFrame();
    ASSERT_EQ(loadTexture(c.textureName, writeSolidFile("red.raw", 255, 0, 0).c_str(), kSide, kSide), 1);
    textures.*c.flag = false;
    EXPECT_TRUE(renderFrame().rgba == untextured.rgba) << "flag 0 must not bind the texture";

    textures.*c.flag = true;
    const Frame red = renderFrame();
    int changed = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgba before = untextured.at(x, y);
            const Rgba after = red.at(x, y);
            if (before.r == after.r && before.g == after.g && before.b == after.b) continue;
            ++changed;
            ASSERT_LE(after.g, before.g) << "pixel (" << x << ", " << y << ")";
            ASSERT_LE(after.b, before.b) << "pixel (" << x << ", " << y << ")";
        }
    }
    EXPECT_GT(changed, kWidth * kHeight / 50) << "the red texture should show on the surface";

    ASSERT_EQ(loadTexture(c.textureName, writeSolidFile("white.raw", 255, 255, 255).c_str(), kSide, kSide), 1);
    EXPECT_TRUE(renderFrame().rgba == untextured.rgba) << "a white texture must leave the lit material as it is";
}

INSTANTIATE_TEST_SUITE_P(Surfaces, TextureFlag,
                         ::testing::Values(SurfaceCase{"ground_plane", kSurfaceTextureName,
                                                       &SceneTextures::surface},
                                           SurfaceCase{"sea_floor", kSandTextureName, &SceneTextures::sand}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
