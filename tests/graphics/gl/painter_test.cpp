#include "glfixture.h"

#include <thread>

namespace {

CoordsBuffer rect(const Rect& dest)
{
    CoordsBuffer buffer;
    buffer.addRect(dest);
    return buffer;
}

CoordsBuffer texturedRect(const Rect& dest)
{
    CoordsBuffer buffer;
    buffer.addRect(dest, Rect(0, 0, 1, 1));
    return buffer;
}

}

using PainterTest = GlFixture;

TEST_F(PainterTest, CompositionModesBlendAsTheirTable)
{
    const float src[4] = { 1.0f, 128 / 255.0f, 0.0f, 128 / 255.0f };
    const float dst[4] = { 128 / 255.0f, 64 / 255.0f, 1.0f, 128 / 255.0f };
    using Blend = float (*)(float s, float d, float sa, float da);
    struct Case
    {
        Painter::CompositionMode mode;
        Blend blend;
    };
    const Case cases[] = {
        { Painter::CompositionMode_Normal, [](float s, float d, float sa, float) { return s * sa + d * (1 - sa); } },
        { Painter::CompositionMode_Multiply, [](float s, float d, float sa, float) { return s * d + d * (1 - sa); } },
        { Painter::CompositionMode_Addition, [](float s, float d, float, float) { return s * (1 - s) + d * (1 - s); } },
        { Painter::CompositionMode_Replace, [](float s, float, float, float) { return s; } },
        { Painter::CompositionMode_Behind, [](float s, float d, float, float da) { return s * (1 - da) + d * da; } },
        { Painter::CompositionMode_Modulate, [](float s, float d, float, float) { return d * s; } },
    };
    for (const auto& c : cases) {
        clearAll(128, 64, 255, 128);
        g_painter->setCompositionMode(c.mode);
        g_painter->setColor(Color(src[0], src[1], src[2], src[3]));
        g_painter->drawCoords(rect(Rect(0, 0, 10, 10)));
        std::vector<int> want;
        for (int i = 0; i < 3; ++i)
            want.push_back(static_cast<int>(std::lround(std::clamp(c.blend(src[i], dst[i], src[3], dst[3]), 0.0f, 1.0f) * 255)));
        want.push_back(128); // alpha writing is off
        EXPECT_TRUE(near(pixel(5, 5), want)) << "mode " << int(c.mode);
        EXPECT_TRUE(near(pixel(20, 20), { 128, 64, 255, 128 })) << "mode " << int(c.mode);
    }

    // A mode above the table is stored and changes no blend function.
    g_painter->setCompositionMode(Painter::CompositionMode_Replace);
    GlCounters::reset();
    g_painter->setCompositionMode(static_cast<Painter::CompositionMode>(9));
    EXPECT_EQ(g_painter->getCompositionMode(), 9);
    EXPECT_EQ(GlCounters::get().stateCalls, 0u);
    g_painter->drawCoords(rect(Rect(0, 0, 4, 4)));
    g_painter->refreshState();
}

TEST_F(PainterTest, ClipRectBecomesTheScissorBox)
{
    g_painter->setClipRect(Rect::fromCorners(10, 20, 109, 69));
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{ 10, 530, 100, 50 }));

    g_painter->setColor(Color(0xFF0000FFu));
    g_painter->drawCoords(rect(Rect(0, 0, Width, Height)));
    EXPECT_TRUE(near(pixel(10, 20), { 255, 0, 0, 0 }));
    EXPECT_TRUE(near(pixel(109, 69), { 255, 0, 0, 0 }));
    EXPECT_TRUE(near(pixel(9, 20), { 0, 0, 0, 0 }));
    EXPECT_TRUE(near(pixel(110, 69), { 0, 0, 0, 0 }));
    EXPECT_TRUE(near(pixel(50, 70), { 0, 0, 0, 0 }));

    g_painter->setClipRect(Rect());
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{ 0, 0, 800, 600 }));
}

TEST_F(PainterTest, ResolutionComputesTheProjection)
{
    g_painter->setResolution(Size(640, 480));
    g_painter->setResolution(Size(800, 600));
    const Matrix3& p = g_painter->getProjectionMatrix();
    const float want[9] = { 0.0025f, 0, 0, 0, -0.0033333f, 0, -1, 1, 1 };
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(p[static_cast<size_t>(i)], want[i], 1e-6) << i;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);

    // The same size with another projection changes nothing.
    const Matrix3 other(1, 0, 0, 0, 1, 0, 3, 3, 1);
    g_painter->setResolution(Size(800, 600), other);
    EXPECT_EQ(g_painter->getProjectionMatrix().hash(), p.hash());
    g_painter->setResolution(Size(400, 300), other);
    EXPECT_EQ(g_painter->getProjectionMatrix().hash(), other.hash());
    g_painter->setResolution(Size(800, 600));

    // Top-left is (0, 0), y grows downwards.
    g_painter->setColor(Color(0xFF00FF00u));
    g_painter->drawCoords(rect(Rect(0, 0, 2, 2)));
    EXPECT_TRUE(near(pixel(0, 0), { 0, 255, 0, 0 }));
    EXPECT_TRUE(near(pixel(1, 1), { 0, 255, 0, 0 }));
    EXPECT_TRUE(near(pixel(2, 2), { 0, 0, 0, 0 }));
}

TEST_F(PainterTest, BatchesPickTheirProgram)
{
    const GLuint texture = makeTexture(1, 1, 0xFFFF0000);
    g_painter->setTexture(texture, 0);

    // Untextured geometry draws with the solid program even while a texture is bound.
    g_painter->setColor(Color(0xFF0000FFu));
    CoordsBuffer line;
    line.vertexArray().addVertex(0, 0);
    line.vertexArray().addVertex(1, 0);
    g_painter->drawCoords(line);
    EXPECT_EQ(g_painter->getCurrentProgram(), g_painter->getSolidColorProgram().get());
    g_painter->drawCoords(rect(Rect(0, 0, 4, 4)));
    EXPECT_TRUE(near(pixel(2, 2), { 255, 0, 0, 0 }));

    g_painter->setColor(Color(0xFFFFFFFFu));
    g_painter->drawCoords(texturedRect(Rect(10, 10, 4, 4)));
    EXPECT_EQ(g_painter->getCurrentProgram(), g_painter->getTexturedProgram().get());
    EXPECT_TRUE(near(pixel(12, 12), { 0, 0, 255, 0 }));

    // No texture: a textured batch draws nothing and changes nothing.
    g_painter->setTexture(0, 0);
    GlCounters::reset();
    g_painter->drawCoords(texturedRect(Rect(20, 20, 4, 4)));
    EXPECT_EQ(GlCounters::get().drawCalls, 0u);
    EXPECT_TRUE(near(pixel(22, 22), { 0, 0, 0, 0 }));
    g_painter->drawCoords(CoordsBuffer());
    EXPECT_EQ(GlCounters::get().drawCalls, 0u);

    // After clearing, the same name binds again.
    GlCounters::reset();
    g_painter->setTexture(texture, 0);
    EXPECT_EQ(GlCounters::get().stateCalls, 1u);
    g_painter->setTexture(texture, 0);
    EXPECT_EQ(GlCounters::get().stateCalls, 1u);

    // An override program serves both kinds of batch.
    const auto replace = g_painter->getReplaceColorProgram();
    g_painter->setShaderProgram(replace.get());
    g_painter->setColor(Color(0xFF00FF00u));
    g_painter->drawCoords(texturedRect(Rect(30, 30, 4, 4)));
    EXPECT_EQ(g_painter->getCurrentProgram(), replace.get());
    EXPECT_TRUE(near(pixel(32, 32), { 0, 255, 0, 0 }));
    g_painter->drawCoords(rect(Rect(40, 40, 4, 4)));
    EXPECT_EQ(g_painter->getCurrentProgram(), replace.get());
    g_painter->resetShaderProgram();
    g_painter->setTexture(0, 0);
    glDeleteTextures(1, &texture);
}

TEST_F(PainterTest, ResetStateRestoresDefaultsButNotTextureOrViewport)
{
    const GLuint texture = makeTexture(1, 1, 0xFFFFFFFF);
    g_painter->setTexture(texture, 0);
    g_painter->setCompositionMode(Painter::CompositionMode_Addition);
    g_painter->setBlendEquation(GL_FUNC_SUBTRACT);
    g_painter->setClipRect(Rect(1, 1, 5, 5));
    g_painter->setAlphaWriting(true);
    g_painter->setOpacity(0.5f);
    g_painter->setColor(Color(0xFF0000FFu));
    g_painter->setShaderProgram(g_painter->getReplaceColorProgram().get());
    g_painter->setTransformMatrix(Matrix3(1, 0, 0, 0, 1, 0, 5, 5, 1));

    g_painter->resetState();
    EXPECT_EQ(g_painter->getColor().rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(g_painter->getCompositionMode(), Painter::CompositionMode_Normal);
    EXPECT_EQ(g_painter->getBlendEquation(), static_cast<uint32_t>(GL_FUNC_ADD));
    EXPECT_FALSE(g_painter->getClipRect().isValid());
    EXPECT_FALSE(g_painter->isAlphaWriting());
    EXPECT_EQ(g_painter->getOpacity(), 1.0f);
    EXPECT_EQ(g_painter->getShaderProgram(), nullptr);
    EXPECT_EQ(g_painter->getTransformMatrix().hash(), Matrix3::identity.hash());
    EXPECT_EQ(g_painter->getTextureId(), texture);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_FALSE(mask[3]);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[3], Height);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture);
    g_painter->setTexture(0, 0);
    glDeleteTextures(1, &texture);
}

TEST_F(PainterTest, UnchangedStateIssuesNoGlCall)
{
    g_painter->setCompositionMode(Painter::CompositionMode_Multiply);
    g_painter->setClipRect(Rect(0, 0, 50, 50));
    g_painter->setAlphaWriting(true);
    g_painter->setColor(Color(0xFF336699u));
    const CoordsBuffer batch = rect(Rect(0, 0, 8, 8));
    g_painter->drawCoords(batch);

    GlCounters::reset();
    for (int i = 0; i < 10; ++i) {
        g_painter->setCompositionMode(Painter::CompositionMode_Multiply);
        g_painter->setBlendEquation(GL_FUNC_ADD);
        g_painter->setClipRect(Rect(0, 0, 50, 50));
        g_painter->setAlphaWriting(true);
        g_painter->setResolution(Size(Width, Height));
        g_painter->setColor(Color(0xFF336699u));
        g_painter->drawCoords(batch);
    }
    EXPECT_EQ(GlCounters::get().stateCalls, 0u);
    EXPECT_EQ(GlCounters::get().useProgramCalls, 0u);
    EXPECT_EQ(GlCounters::get().uniformUploads, 0u);
    EXPECT_EQ(GlCounters::get().drawCalls, 10u);

    // refreshState sends everything again without comparing.
    g_painter->refreshState();
    EXPECT_GE(GlCounters::get().stateCalls, 5u);
}

TEST(PainterDeathTest, GlCallOffTheGlThreadAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            setenv("QEN_HEADLESS", "1", 1);
            g_window.init();
            g_graphics.init();
            std::thread([] { g_painter->setCompositionMode(Painter::CompositionMode_Replace); }).join();
        },
        "GL call off the GL thread");
}
