// The project's gluBuild2DMipmaps against the system's, loaded beside it
// and run on the same context: the same level sizes and texels, and the
// caller's unpack state given back.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "GL/glu.h"
#include "platform/egl/offscreen_context.h"

namespace {

using Build2DMipmaps = GLint (*)(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*);

// One mip level as read back from GL. rgba holds width * height * 4 bytes, row after row with no
// padding, so texel x, y starts at (y * width + x) * 4.
struct Level {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
};

// Every level of the bound texture, as RGBA bytes.
std::vector<Level> readLevels() {
    std::vector<Level> levels;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The end of the chain is found by walking up until a query reports a zero side, which is what
    // GL gives for a level that was never specified. A 64 x 8 texture yields seven levels, 64 x 8
    // down to 1 x 1, and the loop returns at n = 7.
    for (GLint n = 0;; ++n) {
        Level level;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, n, GL_TEXTURE_WIDTH, &level.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, n, GL_TEXTURE_HEIGHT, &level.height);
        if (level.width == 0 || level.height == 0) return levels;
        // The cast comes first so that the whole product is computed in size_t. glGetTexImage
        // writes through a bare pointer without knowing the buffer's size, so the resize has to
        // precede it and match RGBA bytes at pack alignment 1.
        level.rgba.resize(static_cast<std::size_t>(level.width) * level.height * 4);
        glGetTexImage(GL_TEXTURE_2D, n, GL_RGBA, GL_UNSIGNED_BYTE, level.rgba.data());
        levels.push_back(level);
    }
}

// A picture with structure in both directions, so a texel out of place shows.
std::vector<unsigned char> pattern(std::size_t bytes) {
    std::vector<unsigned char> data(bytes);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated. The top byte
    // is used because the low bits of such a generator modulo 2^32 repeat after short periods; the
    // first byte comes out as 211.
    std::uint32_t state = 12345;
    for (unsigned char& b : data) {
        state = state * 1103515245u + 12345u;
        b = static_cast<unsigned char>(state >> 24);
    }
    return data;
}

// Holds one GL context and one handle to the system's library for the whole suite. As the context
// is shared, unpack settings, the texture binding and an unread GL error carry over from one test
// to the next.
class Mipmaps : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(createOffscreenContext(16, 16, context_, error)) << error;
        // RTLD_LOCAL keeps the library's symbols out of the global scope, so the two functions
        // named gluBuild2DMipmaps stay apart: the system's is reached only through the pointer
        // from dlsym. RTLD_NOW makes an unresolved symbol fail here and not in the middle of a
        // test.
        systemGlu_ = dlopen("libGLU.so.1", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(systemGlu_, nullptr) << dlerror();
        systemBuild_ = reinterpret_cast<Build2DMipmaps>(dlsym(systemGlu_, "gluBuild2DMipmaps"));
        ASSERT_NE(systemBuild_, nullptr) << dlerror();
    }
    static void TearDownTestSuite() {
        // The handle is still null when set-up stopped before or at dlopen. After dlclose
        // systemBuild_ dangles, so nothing may call it from here on.
        if (systemGlu_ != nullptr) dlclose(systemGlu_);
        destroyOffscreenContext(context_);
    }

    static OffscreenContext context_;
    static void* systemGlu_;
    static Build2DMipmaps systemBuild_;
};

OffscreenContext Mipmaps::context_;
void* Mipmaps::systemGlu_ = nullptr;
Build2DMipmaps Mipmaps::systemBuild_ = nullptr;

// One call's input: the picture's size and format, and the unpack state that tells where its rows
// lie in memory. components is both the internal format handed to the build and the bytes per
// pixel used to size the data, so it has to agree with format. With systemAgrees false only the
// level-by-level comparison with the system is left out.
struct UnpackCase {
    const char* name;
    int width, height;
    GLenum format;
    int components;
    int alignment, rowLength, skipRows, skipPixels;
    bool systemAgrees;
};

// Sets the unpack state again before each build, so whatever the first implementation left behind
// can't affect the second. Nothing is reset on return, which lets the caller inspect the state the
// build left; readLevels changes only the pack alignment.
std::vector<Level> buildWith(Build2DMipmaps build, GLuint name, const UnpackCase& c,
                             const std::vector<unsigned char>& data, GLint& status) {
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, c.alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, c.rowLength);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, c.skipRows);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, c.skipPixels);
    status = build(GL_TEXTURE_2D, c.components, c.width, c.height, c.format, GL_UNSIGNED_BYTE, data.data());
    return readLevels();
}

// Worked out directly: each texel of a level is the mean of the 2 x 2 block
// above it, rounded, or of the 2 x 1 block once a side is 1, rounded down.
void expectEachLevelHalvesTheOneBefore(const std::vector<Level>& levels, const char* name) {
    for (std::size_t n = 1; n < levels.size(); ++n) {
        const Level& above = levels[n - 1];
        const Level& level = levels[n];
        // A side that has reached 1 is not halved any more, so the block shrinks to two texels.
        // Going from 8 x 1 to 4 x 1, xs is 2 and ys is 1, and each texel averages two neighbours
        // in the row.
        const int xs = above.width > 1 ? 2 : 1;
        const int ys = above.height > 1 ? 2 : 1;
        for (int y = 0; y < level.height; ++y) {
            for (int x = 0; x < level.width; ++x) {
                for (int c = 0; c < 4; ++c) {
                    int sum = 0;
                    for (int dy = 0; dy < ys; ++dy) {
                        for (int dx = 0; dx < xs; ++dx) {
                            sum += above.rgba[((y * ys + dy) * above.width + x * xs + dx) * 4 + c];
                        }
                    }
                    // The two roundings differ: four values summing to 6 give (6 + 2) / 4 = 2,
                    // while two values summing to 3 give 3 / 2 = 1.
                    const int mean = xs * ys == 4 ? (sum + 2) / 4 : sum / (xs * ys);
                    const int got = level.rgba[(y * level.width + x) * 4 + c];
                    if (got != mean) {
                        ADD_FAILURE() << name << ", level " << n << ", texel " << x << ", " << y
                                      << " component " << c << ": " << got << ", the mean above is " << mean;
                        // Stops at the first mismatch, so a shifted level gives one message and
                        // not thousands.
                        return;
                    }
                }
            }
        }
    }
}

TEST_F(Mipmaps, LevelsAreTheSystemGlusTexelForTexel) {
    const UnpackCase cases[] = {
        {"256 x 256 RGBA, as the textures", 256, 256, GL_RGBA, 4, 1, 0, 0, 0, true},
        {"non-square RGBA", 64, 8, GL_RGBA, 4, 4, 0, 0, 0, true},
        {"one row", 32, 1, GL_RGBA, 4, 4, 0, 0, 0, true},
        {"one pixel", 1, 1, GL_RGBA, 4, 4, 0, 0, 0, true},
        {"RGB rows padded to 4 bytes", 8, 4, GL_RGB, 3, 4, 0, 0, 0, true},
        // The system's GLU gets level 1 of this one wrong: it is not the
        // 2 x 2 mean of its own level 0 (the direct check below holds it).
        {"RGB rows padded to 8 bytes", 2, 16, GL_RGB, 3, 8, 0, 0, 0, false},
        {"luminance, odd width, packed", 4, 4, GL_LUMINANCE, 1, 1, 0, 0, 0, true},
        {"a window of a larger picture", 16, 8, GL_RGBA, 4, 4, 40, 3, 5, true},
        {"scaled up to 128 x 64", 100, 60, GL_RGBA, 4, 4, 0, 0, 0, true},
        {"scaled down to 64 x 32", 70, 40, GL_RGBA, 4, 4, 0, 0, 0, true},
        {"scaled, odd sides", 3, 5, GL_RGB, 3, 1, 0, 0, 0, true},
    };
    for (const UnpackCase& c : cases) {
        // Fresh objects: levels left from a larger case would be read back.
        GLuint names[2];
        glGenTextures(2, names);
        const int rowPixels = c.rowLength > 0 ? c.rowLength : c.width;
        // Rounds the row up to a multiple of the alignment: 2 RGB pixels at alignment 8 take (6 +
        // 7) / 8 * 8 = 8 bytes. This holds because each component is one byte.
        const std::size_t rowBytes = (static_cast<std::size_t>(rowPixels) * c.components + c.alignment - 1) /
                                     c.alignment * c.alignment;
        // Skipped rows count towards the buffer because GL steps over them from the same pointer.
        // For the window case that is 160 * (8 + 3) = 1760 bytes plus 64 spare, and the window
        // itself ends at 10 * 160 + 21 * 4 = 1684.
        const std::vector<unsigned char> data = pattern(rowBytes * (c.height + c.skipRows) + 64);
        GLint ownStatus = -1, systemStatus = -1;
        const std::vector<Level> own = buildWith(gluBuild2DMipmaps, names[0], c, data, ownStatus);
        GLint after[4] = {};
        // Has to be read before the second build, which sets the unpack state anew and would hide
        // what the project's function left.
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &after[0]);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &after[1]);
        glGetIntegerv(GL_UNPACK_SKIP_ROWS, &after[2]);
        glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &after[3]);
        const std::vector<Level> expected = buildWith(systemBuild_, names[1], c, data, systemStatus);
        EXPECT_EQ(ownStatus, systemStatus) << c.name;
        EXPECT_EQ(ownStatus, 0) << c.name;
        EXPECT_EQ(after[0], c.alignment) << c.name << ": unpack alignment not given back";
        EXPECT_EQ(after[1], c.rowLength) << c.name << ": row length not given back";
        EXPECT_EQ(after[2], c.skipRows) << c.name << ": skipped rows not given back";
        EXPECT_EQ(after[3], c.skipPixels) << c.name << ": skipped pixels not given back";
        expectEachLevelHalvesTheOneBefore(own, c.name);
        if (!c.systemAgrees) continue;
        ASSERT_EQ(own.size(), expected.size()) << c.name << ": number of levels";
        for (std::size_t n = 0; n < own.size(); ++n) {
            EXPECT_EQ(own[n].width, expected[n].width) << c.name << ", level " << n;
            EXPECT_EQ(own[n].height, expected[n].height) << c.name << ", level " << n;
            if (own[n].rgba == expected[n].rgba) continue;
            std::size_t first = 0;
            while (first < own[n].rgba.size() && own[n].rgba[first] == expected[n].rgba[first]) ++first;
            ADD_FAILURE() << c.name << ", level " << n << ": byte " << first << " is "
                          << int(own[n].rgba[first]) << ", the system's GLU made "
                          << int(expected[n].rgba[first]);
        }
        glDeleteTextures(2, names);
    }
    // GL keeps an error flag until it is read, so this one query covers the cases above.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The box filter's mean rounds halves up, worked out by hand on one block.
TEST_F(Mipmaps, EachLevelIsTheRoundedMeanOfTwoByTwo) {
    // The red, green and blue sums are 2, 1018 and 6, whose quarters lie exactly halfway (0.5,
    // 254.5, 1.5) and so tell rounding up from truncation; alpha's 41 / 4 = 10.25 must stay 10.
    const unsigned char image[2 * 2 * 4] = {0, 255, 1, 10, 1, 255, 1, 10, 0, 254, 2, 10, 1, 254, 2, 11};
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    ASSERT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, 4, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, image), 0);
    const std::vector<Level> levels = readLevels();
    ASSERT_EQ(levels.size(), 2u);
    // (0+1+0+1+2)/4, (255+255+254+254+2)/4, (1+1+2+2+2)/4, (10+10+10+11+2)/4
    EXPECT_EQ(levels[1].rgba, (std::vector<unsigned char>{1, 255, 2, 10}));
    glDeleteTextures(1, &name);
}

TEST_F(Mipmaps, RejectsWhatItCannotBuildBeforeAnyGlCall) {
    const unsigned char image[4] = {};
    const struct {
        const char* name;
        int width, height;
        GLenum format, type;
        GLint status;
    } cases[] = {
        {"zero width", 0, 4, GL_RGBA, GL_UNSIGNED_BYTE, GLU_INVALID_VALUE},
        {"negative height", 4, -1, GL_RGBA, GL_UNSIGNED_BYTE, GLU_INVALID_VALUE},
        {"not a pixel format", 1, 1, GL_TEXTURE_2D, GL_UNSIGNED_BYTE, GLU_INVALID_ENUM},
        {"not bytes", 1, 1, GL_RGBA, GL_FLOAT, GLU_INVALID_ENUM},
    };
    // The texture is fresh and is given no level, so one object serves all the cases: level 0 has
    // to stay at width 0 after each rejected call.
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    for (const auto& c : cases) {
        EXPECT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, 4, c.width, c.height, c.format, c.type, image), c.status)
            << c.name;
        // Starts at -1 so that a query that wrote nothing can't pass for an empty level.
        GLint width = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(width, 0) << c.name << ": a level was uploaded";
    }
    glDeleteTextures(1, &name);
    // A negative height or a bad format passed on to GL would have raised an error flag, so a
    // clear one supports that they were refused first.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
