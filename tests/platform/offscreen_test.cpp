// The headless context itself: its failure messages, the orientation of the
// pixels it reads back, and a resize that keeps the context's objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/egl/offscreen_context.h"
#include "render/gl_headers.h"

namespace {

TEST(OffscreenContext, RejectsAnEmptySizeWithAMessage) {
    OffscreenContext context;
    std::string error;
    EXPECT_FALSE(createOffscreenContext(0, 10, context, error));
    EXPECT_NE(error.find("0 x 10"), std::string::npos) << error;
    EXPECT_EQ(context.context, nullptr);
    destroyOffscreenContext(context);  // harmless on a record never created
}

TEST(OffscreenContext, ReadsRowsFromTheTopDown) {
    OffscreenContext context;
    std::string error;
    ASSERT_TRUE(createOffscreenContext(8, 6, context, error)) << error;
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Green over the upper two rows of the picture (OpenGL rows 4 and 5).
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 4, 8, 2);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    std::vector<unsigned char> rgba;
    readFramePixels(8, 6, rgba);
    ASSERT_EQ(rgba.size(), 8u * 6u * 4u);
    for (int row = 0; row < 6; ++row) {
        const unsigned char* p = &rgba[row * 8 * 4];
        const bool green = row < 2;
        EXPECT_EQ(int(p[0]), green ? 0 : 255) << "row " << row;
        EXPECT_EQ(int(p[1]), green ? 255 : 0) << "row " << row;
        EXPECT_EQ(int(p[3]), 255) << "row " << row;
    }
    destroyOffscreenContext(context);
    EXPECT_EQ(context.context, nullptr);
}

TEST(OffscreenContext, ResizeKeepsTheContextsObjects) {
    OffscreenContext context;
    std::string error;
    ASSERT_TRUE(createOffscreenContext(16, 16, context, error)) << error;
    GLuint texture = 77;
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindTexture(GL_TEXTURE_2D, 0);
    ASSERT_TRUE(resizeOffscreenContext(context, 40, 30, error)) << error;
    EXPECT_EQ(context.width, 40);
    EXPECT_EQ(context.height, 30);
    EXPECT_EQ(glIsTexture(texture), GLboolean(GL_TRUE));
    glViewport(0, 0, 40, 30);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> rgba;
    readFramePixels(40, 30, rgba);
    ASSERT_EQ(rgba.size(), 40u * 30u * 4u);
    EXPECT_EQ(int(rgba.back()), 255);              // alpha of the last pixel
    EXPECT_EQ(int(rgba[rgba.size() - 2]), 255);    // blue of the last pixel
    EXPECT_FALSE(resizeOffscreenContext(context, -1, 5, error));
    EXPECT_NE(error.find("-1 x 5"), std::string::npos) << error;
    destroyOffscreenContext(context);
}

TEST(OffscreenContext, TwoContextsCanLiveAtOnce) {
    OffscreenContext first, second;
    std::string error;
    ASSERT_TRUE(createOffscreenContext(4, 4, first, error)) << error;
    ASSERT_TRUE(createOffscreenContext(4, 4, second, error)) << error;
    destroyOffscreenContext(first);
    // The second is still current and usable after the first is gone.
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> rgba;
    readFramePixels(4, 4, rgba);
    EXPECT_EQ(int(rgba[1]), 255);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    destroyOffscreenContext(second);
}

}  // namespace
