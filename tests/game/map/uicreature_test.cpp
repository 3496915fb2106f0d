#include "game/kit/gameclock.h"
#include "game/kit/gamescript.h"
#include "game/kit/gametest.h"
#include "game/kit/recordingmappool.h"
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

// Whether the widget made the creature or was given it, the draw gives the
// creature the widget's outfit back, without "onOutfitChange".
TEST_F(UICreatureTest, TheDrawGivesTheCreatureTheWidgetsOutfitWithoutEvent)
{
    const auto own = std::make_shared<UICreature>();
    own->setOutfit(look(1));
    ASSERT_TRUE(own->getCreature());
    own->getCreature()->setOutfit(look(2));
    frameBufferSteps(*own);
    EXPECT_EQ(own->getCreature()->getOutfit().getId(), 1);

    const CreaturePtr shown = Creature::create();
    shown->setOutfit(look(1), false);
    shown->setDirection(Kvc::East);
    const auto battle = std::make_shared<UICreature>();
    battle->setCreature(shown);
    EXPECT_EQ(battle->getDirection(), Kvc::East);
    g_lua.pushObject(shown);
    g_lua.setGlobal("shown");
    ASSERT_EQ(m_script->run("changes = 0\n"
                            "function shown:onOutfitChange() changes = changes + 1 end"),
              "");
    Outfit changed = look(2);
    changed.setHead(5);
    shown->setOutfit(changed, true);
    EXPECT_EQ(m_script->eval("changes"), "1");
    frameBufferSteps(*battle);
    EXPECT_EQ(shown->getOutfit().getId(), 1);
    EXPECT_EQ(shown->getOutfit().getHead(), 0);
    EXPECT_EQ(m_script->eval("changes"), "1");
    // The shown creature unchanged, the draw changes nothing.
    frameBufferSteps(*battle);
    EXPECT_EQ(m_script->eval("changes"), "1");

    // setOutfit on a given creature changes it, with its direction and event.
    battle->setDirection(Kvc::West);
    EXPECT_EQ(shown->getDirection(), Kvc::West);
    battle->setDirection(static_cast<Kvc::Direction>(200));
    EXPECT_EQ(shown->getDirection(), Kvc::West);
    battle->setOutfit(look(2));
    EXPECT_EQ(shown->getOutfit().getId(), 2);
    EXPECT_EQ(m_script->eval("changes"), "2");
    battle->setCreature(nullptr);
    EXPECT_EQ(battle->getDirection(), Kvc::InvalidDirection);
    EXPECT_FALSE(battle->hasShader());
    ASSERT_EQ(m_script->run("shown = nil"), "");
}

// The widget's image colour reaches the creature and tints its outfit in the
// widget; the colour follows the widget's, white again included.
TEST_F(UICreatureTest, TheImageColourTintsTheCreatureInTheWidget)
{
    qentest::RecordingMapPool recorder(DrawPoolForeground);
    const auto widget = std::make_shared<UICreature>();
    widget->setRect(Rect(0, 0, 64, 64));
    widget->setOutfit(look(1));
    const Color tints[] = { Color(255, 0, 0, 128), Color(10, 20, 30), Color::white };
    for (const Color& tint : tints) {
        SCOPED_TRACE(tint.rgba());
        widget->setImageColor(tint);
        recorder.clear();
        widget->drawSelf(DrawPoolForeground);
        EXPECT_EQ(widget->getCreature()->getColor(), tint);
        ASSERT_FALSE(recorder.adds().empty());
        for (const auto& add : recorder.adds())
            EXPECT_EQ(add.color, tint);
    }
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
