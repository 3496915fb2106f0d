#include "widgettest.h"

#include "app/core/clock.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/particles/particlemanager.h"
#include "resources/kvml_test_helpers.h"
#include "script/api/framework/particleapi.h"
#include "script/api/ui/uiparticlesapi.h"
#include "ui/widgets/uiparticles.h"

using kvmltest::parseNode;

namespace {

// One endless effect "spark" of one still particle a second.
class ParticlesWidgetTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        script::registerParticleManagerApi();
        script::registerParticleEffectTypeApi();
        script::registerUiParticlesApi();
        g_clock.pinForTesting(m_now);
        g_clock.update();
        writeFile("/fx.kvps", "Particle\n  name: dot\n  duration: 100\n  velocity: 0\n  acceleration: 0\n"
                              "  position-radius: 0\n  size: 4 4\n"
                              "Effect\n  name: spark\n  System\n    Emitter\n      particle-type: dot\n      burst-count: 1\n");
        ASSERT_TRUE(g_particles.importParticle("/fx"));
        g_drawPool.init(32);
        widget = track(std::make_shared<UIParticles>());
        widget->setRect(Rect(10, 20, 100, 50));
        widget->setPadding({ 1, 2, 3, 4 });
    }

    void TearDown() override
    {
        g_drawPool.resetSelectedPool();
        g_drawPool.terminate();
        g_particles.terminate();
        g_clock.pinForTesting(-1);
        g_clock.update();
        WidgetTest::TearDown();
    }

    void step()
    {
        m_now += ParticleSystem::StepMicros;
        g_clock.pinForTesting(m_now);
        g_clock.update();
        g_particles.poll();
    }

    // Draws the widget into a fresh frame of the pool; the recorded objects.
    std::vector<DrawObject> draw(DrawPoolType type)
    {
        g_drawPool.select(type);
        DrawPool& pool = *g_drawPool.get(type);
        pool.resetState();
        pool.setClipRect(Rect(0, 0, 640, 480));
        widget->drawSelf(type);
        EXPECT_EQ(pool.currentState().clipRect, Rect(0, 0, 640, 480));
        EXPECT_EQ(pool.currentState().transformMatrix.hash(), Matrix3::identity.hash());
        std::vector<DrawObject> all;
        for (int order = 0; order < DrawOrderCount; ++order) {
            for (const auto& object : pool.getObjects(static_cast<DrawOrder>(order)))
                all.push_back(object);
        }
        // Hands the frame over, which empties the lists for the next draw.
        pool.publishFrame();
        pool.takeFrame();
        return all;
    }

    std::shared_ptr<UIParticles> widget;

private:
    int64_t m_now{ 100'000'000 };
};

}

TEST_F(ParticlesWidgetTest, EffectsDrawAtTheReferencePointInsideThePadding)
{
    widget->addEffect("spark");
    ASSERT_EQ(widget->getEffects().size(), 1u);
    step();

    struct Case
    {
        PointF reference;
        PointF origin;
    };
    // The rectangle is (10, 20) to (109, 69).
    const Case cases[] = {
        { { -1, -1 }, { 59, 44 } },
        { { 0, 0 }, { 10, 20 } },
        { { 1, 1 }, { 110, 70 } },
        { { 0.5f, -1 }, { 60, -30 } },
    };
    EXPECT_EQ(widget->getReferencePos(), PointF(-1, -1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference.x);
        widget->setReferencePos(c.reference);
        const auto objects = draw(DrawPoolForeground);
        ASSERT_EQ(objects.size(), 1u);
        const Matrix3& m = objects[0].state.transformMatrix;
        EXPECT_FLOAT_EQ(m[6], c.origin.x);
        EXPECT_FLOAT_EQ(m[7], c.origin.y);
        EXPECT_EQ(objects[0].state.clipRect, Rect::fromCorners(14, 21, 107, 66));
    }

    // No other pool draws anything of it.
    EXPECT_TRUE(draw(DrawPoolMap).empty());
    EXPECT_TRUE(draw(DrawPoolForegroundMap).empty());
}

TEST_F(ParticlesWidgetTest, EffectsComeFromTheManagerAndLeaveIt)
{
    LogCapture log;
    widget->addEffect("spark");
    widget->addEffect("nothing");
    EXPECT_TRUE(contains(log.text(), "Failed to create effect 'nothing': effect type not found"));
    ASSERT_EQ(widget->getEffects().size(), 1u);
    EXPECT_EQ(g_particles.getEffects(), widget->getEffects());

    widget->setEffect("nothing");
    EXPECT_TRUE(widget->getEffects().empty());
    EXPECT_TRUE(g_particles.getEffects().empty());

    // Style keys add effects; each application adds more.
    widget->applyStyle(parseNode("UIParticles\n  effect: spark\n  reference-pos: 0.25 0.75\n"));
    widget->applyStyle(parseNode("UIParticles\n  effect: spark\n"));
    EXPECT_EQ(widget->getEffects().size(), 2u);
    EXPECT_EQ(widget->getReferencePos(), PointF(0.25f, 0.75f));

    // Destroying the widget stops its endless effects too.
    const auto other = track(std::make_shared<UIParticles>());
    other->addEffect("spark");
    EXPECT_EQ(g_particles.getEffects().size(), 3u);
    widget->destroy();
    EXPECT_EQ(g_particles.getEffects(), other->getEffects());
}

TEST_F(ParticlesWidgetTest, ScriptsCreateAndFillTheWidget)
{
    ASSERT_EQ(run("local w = UIParticles.create()\n"
                  "w:setEffect('spark')\n"
                  "w:addEffect('spark')\n"
                  "local n = #g_particles.getEffectsTypes() -- a map: 0\n"
                  "assert(g_particles.getEffectsTypes()['spark']:getName() == 'spark')\n"
                  "w:clearEffects()\n"
                  "w:addEffect('spark')\n"
                  "return w"),
              1);
    const auto made = track(std::dynamic_pointer_cast<UIParticles>(g_lua.popObject()));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getEffects().size(), 1u);
    EXPECT_EQ(g_particles.getEffects(), made->getEffects());
}
