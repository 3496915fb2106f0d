#include "game/things/drawing/thingdrawtarget.h"

#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/textures/image.h"
#include "graphics/textures/texture.h"

#include <gtest/gtest.h>

namespace {

// The default target over the real draw pools, without a display.
class PoolDrawTargetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_drawPool.init(32);
        g_drawPool.select(DrawPoolForeground);
        m_pool = g_drawPool.get(DrawPoolForeground);
        m_pool->resetState();
    }
    void TearDown() override
    {
        g_drawPool.resetSelectedPool();
        g_drawPool.terminate();
    }

    DrawPool* m_pool{ nullptr };
};

TEST_F(PoolDrawTargetTest, FrameBufferDrawSpendsOnceOnlyValuesOnTheBufferAlone)
{
    const auto texture = std::make_shared<Texture>(std::make_shared<Image>(Size(32, 32)));
    m_pool->setOpacity(0.25f);
    m_pool->setOpacity(0.5f, true);
    m_pool->setCompositionMode(2, true);
    ThingDrawTarget& target = ThingDrawTarget::current();
    target.drawThroughFrameBuffer(Size(64, 64), Rect(16, 16, 32, 32), texture, Rect(0, 0, 32, 32), Color::white, Rect(84, 84, 64, 64));

    const std::vector<DrawObject>& objects = m_pool->getObjects(DrawOrderFirst);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].step, DrawObject::Step::BindFrameBuffer);
    EXPECT_EQ(objects[0].size, Size(64, 64));
    // Inside the buffer: the defaults.
    EXPECT_FLOAT_EQ(objects[1].state.opacity, 1.0f);
    EXPECT_EQ(objects[1].state.compositionMode, 0u);
    EXPECT_EQ(objects[2].step, DrawObject::Step::ReleaseFrameBuffer);
    EXPECT_EQ(objects[2].dest, Rect(84, 84, 64, 64));
    EXPECT_FLOAT_EQ(objects[2].state.opacity, 0.5f);
    EXPECT_EQ(objects[2].state.compositionMode, 2u);
    // And back to what stood before the once-only values.
    EXPECT_FLOAT_EQ(m_pool->currentState().opacity, 0.25f);
    EXPECT_EQ(m_pool->currentState().compositionMode, 0u);
    EXPECT_EQ(m_pool->getStateIndex(), 0);
}

TEST_F(PoolDrawTargetTest, AnswersFollowTheSelectedPool)
{
    ThingDrawTarget& target = ThingDrawTarget::current();
    m_pool->setScaleFactor(2.0f);
    EXPECT_FLOAT_EQ(target.scaleFactor(), 2.0f);
    EXPECT_EQ(target.currentType(), DrawPoolForeground);
    EXPECT_FALSE(target.isFrameBufferShader());
    g_drawPool.resetSelectedPool();
    EXPECT_FLOAT_EQ(target.scaleFactor(), 1.0f);
    EXPECT_EQ(target.currentType(), DrawPoolNone);
}

}
