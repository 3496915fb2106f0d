#include "glfixture.h"

#include "graphics/drawpool/drawpoolmanager.h"

// Draw pool rules that need real shader programs.
class DrawPoolShaderTest : public GlFixture
{
protected:
    void SetUp() override
    {
        GlFixture::SetUp();
        g_drawPool.init(32);
    }
    void TearDown() override
    {
        g_drawPool.resetSelectedPool();
        g_drawPool.terminate();
        GlFixture::TearDown();
    }
};

TEST_F(DrawPoolShaderTest, ReplaceColourProgramIsKeptAndShadersShortenThePeriod)
{
    const auto replace = g_painter->getReplaceColorProgram();
    const auto other = std::make_shared<PainterShaderProgram>();
    DrawPool& pool = *g_drawPool.get(DrawPoolForeground);
    g_drawPool.select(DrawPoolForeground);
    pool.resetState();
    pool.setShaderProgram(replace);
    pool.setShaderProgram(other, true);
    EXPECT_EQ(pool.currentState().shaderProgram, replace.get());
    pool.setShaderProgram(nullptr);
    EXPECT_EQ(pool.currentState().shaderProgram, replace.get());
    g_drawPool.resetSelectedPool();

    // An unchanged frame drawn with a shader goes out after 50 ms, not 100.
    int64_t now = StartMicros;
    auto advance = [&](int64_t millis) {
        now += millis * 1000;
        g_clock.pinForTesting(now);
        g_clock.update();
    };
    auto build = [&] {
        g_drawPool.preDraw(DrawPoolForeground, [&] {
            g_drawPool.getCurrentPool()->setShaderProgram(other, true);
            g_drawPool.addFilledRect(Rect(0, 0, 8, 8));
        });
    };
    build();
    ASSERT_TRUE(pool.takeFrame());
    advance(49);
    build();
    EXPECT_FALSE(pool.isFrameReady());
    advance(1);
    build();
    EXPECT_TRUE(pool.isFrameReady());
    g_clock.pinForTesting(StartMicros);
    g_clock.update();
}
