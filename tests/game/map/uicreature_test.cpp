#include "game/kit/gameclock.h"
#include "game/kit/gamescript.h"
#include "game/kit/gametest.h"
#include "game/map/framebuffersteps.h"

#include "game/map/widgets/uicreature.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "resources/kvml_test_helpers.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using qentest::FixtureType;
using qentest::FixtureTypes;
using qentest::frameBufferSteps;

// Creature looks 1 and 2 on four directions.
class UICreatureTest : public qentest::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        FixtureTypes types;
        types.creatures = { FixtureType().patterns(4).sprites({ 1, 1, 1, 1 }), FixtureType().patterns(4).sprites({ 1, 1, 1, 1 }) };
        loadTypes(types);
        m_script.emplace();
        g_drawPool.init(32);
    }
    void TearDown() override
    {
        g_drawPool.resetSelectedPool();
        g_drawPool.terminate();
        m_clock.poll();
        m_script.reset();
        GameTest::TearDown();
    }

    static Outfit look(uint16_t type)
    {
        Outfit outfit;
        outfit.setCategory(ThingCategoryCreature);
        outfit.setId(type);
        return outfit;
    }

    qentest::GameClock m_clock;
    std::optional<qentest::GameScript> m_script;
};

TEST_F(UICreatureTest, OnlyACreatureTheWidgetMadeTakesTheWidgetsOutfitBack)
{
    // Its own: the draw puts the widget's outfit back.
    const auto own = std::make_shared<UICreature>();
    own->setOutfit(look(1));
    ASSERT_TRUE(own->getCreature());
    own->getCreature()->setOutfit(look(2));
    own->applyLook();
    EXPECT_EQ(own->getCreature()->getOutfit().getId(), 1);

    // A map creature keeps its new outfit, and the widget's copy follows it.
    const CreaturePtr shown = Creature::create();
    shown->setOutfit(look(1));
    shown->setDirection(Kvc::East);
    const auto battle = std::make_shared<UICreature>();
    battle->setCreature(shown);
    EXPECT_EQ(battle->getDirection(), Kvc::East);
    shown->setOutfit(look(2));
    battle->applyLook();
    EXPECT_EQ(shown->getOutfit().getId(), 2);
    EXPECT_EQ(battle->getOutfit().getId(), 2);
    shown->setOutfit(look(1));
    battle->applyLook();
    EXPECT_EQ(shown->getOutfit().getId(), 1);

    // setOutfit on a given creature changes it, with its direction.
    battle->setDirection(Kvc::West);
    EXPECT_EQ(shown->getDirection(), Kvc::West);
    battle->setDirection(static_cast<Kvc::Direction>(200));
    EXPECT_EQ(shown->getDirection(), Kvc::West);
    battle->setCreature(nullptr);
    EXPECT_EQ(battle->getDirection(), Kvc::InvalidDirection);
    EXPECT_FALSE(battle->hasShader());
}

TEST_F(UICreatureTest, StyleKeysMakeACreatureWhenNeeded)
{
    const auto widget = std::make_shared<UICreature>();
    EXPECT_EQ(widget->getDirection(), Kvc::InvalidDirection);
    widget->onStyleApply("Style", kvmltest::parseNode("Style\n  outfit-direction: 1\n  outfit-head: 94\n"));
    ASSERT_TRUE(widget->getCreature());
    EXPECT_EQ(widget->getCreature()->getOutfit().getHead(), 94);
    widget->onStyleApply("Style", kvmltest::parseNode("Style\n  outfit-id: 2\n  creature-size: 40\n  creature-center: false\n"));
    EXPECT_EQ(widget->getCreature()->getOutfit().getId(), 2);
    EXPECT_EQ(widget->getCreature()->getOutfit().getHead(), 94);
    EXPECT_EQ(widget->getDirection(), Kvc::East);
    EXPECT_EQ(widget->getCreatureSize(), 40);
    EXPECT_EQ(widget->getRect().size(), Size(40, 40));
    EXPECT_FALSE(widget->isCentered());
    EXPECT_THROW(widget->onStyleApply("Style", kvmltest::parseNode("Style\n  creature-size: big\n")), std::exception);

    ASSERT_EQ(m_script->run("w = UICreature.create()\n"
                            "w:setOutfit({ type = 1 })\n"
                            "w:setCreatureSize(20)"),
              "");
    EXPECT_EQ(m_script->eval("w:getCreature():getOutfit().type"), "1");
    EXPECT_EQ(m_script->eval("w:getCreatureSize()"), "20");
    EXPECT_EQ(m_script->eval("UICreature.create():getDirection()"), "8");
    EXPECT_EQ(m_script->run("w:destroy()"), "");
}

TEST_F(UICreatureTest, TheOutfitDrawsIntoThePaddingRectOnTheInterfacePaneOnly)
{
    const auto widget = std::make_shared<UICreature>();
    widget->setRect(Rect(10, 20, 64, 64));
    EXPECT_TRUE(frameBufferSteps(*widget).empty());
    widget->setOutfit(look(1));
    EXPECT_TRUE(frameBufferSteps(*widget, DrawPoolMap).empty());
    std::vector<DrawObject> steps = frameBufferSteps(*widget);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].size, Size(64, 64));
    EXPECT_EQ(steps[1].dest, Rect(10, 20, 64, 64));
    widget->setCreatureSize(32);
    steps = frameBufferSteps(*widget);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1].dest, Rect(10, 20, 32, 32));
}

} // namespace
