#include "game/kit/gameclock.h"
#include "game/kit/gamescript.h"
#include "game/kit/gametest.h"
#include "game/map/framebuffersteps.h"

#include "game/map/widgets/uieffect.h"
#include "game/map/widgets/uiitem.h"
#include "game/map/widgets/uimissile.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "resources/kvml_test_helpers.h"
#include "script/luainterface.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

namespace {

using qentest::FixtureType;
using qentest::FixtureTypes;
using qentest::frameBufferSteps;

// Items 100 stackable on 4 × 2 patterns and 101 plain; effect 1; missiles
// 1 to 5 on the 3 × 3 direction patterns.
class ThingWidgetTest : public qentest::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        FixtureTypes types;
        types.items = { FixtureType().flag(ThingAttrStackable).patterns(4, 2), FixtureType() };
        types.effects = { FixtureType().phases(3, 100) };
        types.missiles.assign(5, FixtureType().patterns(3, 3));
        loadTypes(types);
        m_script.emplace();
    }
    void TearDown() override
    {
        m_clock.poll();
        m_script.reset();
        GameTest::TearDown();
    }

    static KVMLNodePtr style(const std::string& text) { return kvmltest::parseNode("Style\n" + text); }

    std::string run(const std::string& code) { return m_script->run(code); }
    // Each script expression with the text it must give.
    void expectValues(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& [expression, text] : values)
            EXPECT_EQ(eval(expression), text) << expression;
    }
    std::string eval(const std::string& expression) { return m_script->eval(expression); }


    qentest::GameClock m_clock;
    std::optional<qentest::GameScript> m_script;
};

TEST_F(ThingWidgetTest, CountTexts)
{
    struct Case
    {
        int id;
        int count;
        int displayCount;
        const char* text;
    };
    const Case cases[] = {
        { 100, 1, 0, "" },         { 100, 2, 0, "2" },           { 100, 1000, 0, "1,000" }, { 100, 9999, 0, "9,999" },
        { 100, 10000, 0, "10K" },  { 100, 999999, 0, "999K" },   { 101, 5, 0, "" },         { 101, 5, 1, "1" },
        { 100, 3, -4, "3" },       { 100, 12345, 7, "7" },
    };
    for (const Case& c : cases) {
        auto widget = std::make_shared<UIItem>();
        auto item = Item::create(c.id);
        item->setCountOrSubType(static_cast<uint16_t>(std::min(c.count, 65535)));
        widget->setItem(item);
        widget->setDisplayCount(c.displayCount);
        // Counts above 16 bits only reach the text through the formatter.
        const std::string text = c.count > 65535 ? UIItem::formatCount(c.count) : widget->countText();
        EXPECT_EQ(text, c.text) << c.id << " " << c.count << " " << c.displayCount;
    }
    auto hidden = std::make_shared<UIItem>();
    hidden->setItemId(100);
    hidden->setItemCount(5);
    hidden->setShowCount(false);
    EXPECT_EQ(hidden->countText(), "");
}

TEST_F(ThingWidgetTest, DurationAndChargesTexts)
{
    const std::pair<uint32_t, const char*> durations[] = { { 3600, "1h00m" }, { 3599, "59m59" }, { 60, "1m00" }, { 59, "59s" }, { 7322, "2h02m" } };
    for (const auto& [seconds, text] : durations)
        EXPECT_EQ(UIItem::formatDuration(seconds), text) << seconds;

    auto widget = std::make_shared<UIItem>();
    auto item = Item::create(101);
    item->setDurationTime(3600);
    item->setCharges(7);
    widget->setItem(item);
    EXPECT_EQ(widget->durationText(), "");
    EXPECT_EQ(widget->chargesText(), "");
    widget->setShowDuration(true);
    widget->setShowCharges(true);
    EXPECT_EQ(widget->durationText(), "1h00m");
    EXPECT_EQ(widget->chargesText(), "7");
    item->setCharges(0);
    EXPECT_EQ(widget->chargesText(), "");
}

TEST_F(ThingWidgetTest, ItemSelectionFromScripts)
{
    ASSERT_EQ(run(R"(
        w = UIItem.create()
        changes = 0
        w.onItemChange = function() changes = changes + 1 end
        w:setItemCount(4)
        emptyCount = w:getItemCount()
        w:setItemId(100)
        w:setItemCount(6)
        count = w:getItemCount()
        id = w:getItemId()
        w:setItem(nil)
        afterNil = w:getItemId()
        hasItem = w:getItem() ~= nil
    )"), "");
    expectValues({ { "changes", "4" }, { "emptyCount", "0" }, { "count", "6" }, { "id", "100" }, { "afterNil", "0" }, { "hasItem", "false" } });
    // setItem(nil) keeps the wanted id: the draw has no item to give it to.
    EXPECT_EQ(eval("w:isItemVisible()"), "true");
    EXPECT_EQ(eval("w:isDraggable()"), "true");
    EXPECT_EQ(eval("FlipDirection.None .. FlipDirection.Horizontal .. FlipDirection.Vertical"), "012");

    // Ids no item type has: an item without type, never one of a wrapped id.
    for (const char* id : { "-1", "70000", "65637", "5000" }) {
        ASSERT_EQ(run(std::string("w:setItemId(") + id + ")"), "") << id;
        EXPECT_EQ(eval("w:getItemId()"), "0") << id;
        EXPECT_EQ(eval("w:getItem() ~= nil"), "true") << id;
    }
    ASSERT_EQ(run("w:clearItem()"), "");
    EXPECT_EQ(eval("w:getItem()"), "nil");
}

TEST_F(ThingWidgetTest, ItemStyleKeys)
{
    auto byStyle = std::make_shared<UIItem>();
    byStyle->onStyleApply("Item", style("  item-id: 100\n  item-count: 3\n  flip-direction: 1\n  virtual: true\n"
                                        "  always-show-count: false\n  item-visible: false\n  show-id: true\n"));
    auto byCall = std::make_shared<UIItem>();
    byCall->setFlipDirection(FlipDirection::Horizontal);
    EXPECT_EQ(byStyle->getFlipDirection(), byCall->getFlipDirection());
    EXPECT_EQ(byStyle->getItemId(), 100);
    EXPECT_EQ(byStyle->getItemCountOrSubType(), 3);
    EXPECT_TRUE(byStyle->isVirtual());
    EXPECT_FALSE(byStyle->isShowingCount());
    EXPECT_FALSE(byStyle->isItemVisible());
    EXPECT_TRUE(byStyle->isShowingId());

    for (const char* bad : { "  item-id: many\n", "  virtual: maybe\n", "  flip-direction: left\n" })
        EXPECT_ANY_THROW(std::make_shared<UIItem>()->onStyleApply("Item", style(bad))) << bad;
}

TEST_F(ThingWidgetTest, ThingsDrawThroughAFrameBufferIntoThePaddingRect)
{
    g_drawPool.init(32);
    auto byStyle = std::make_shared<UIItem>();
    byStyle->setRect(Rect(10, 20, 40, 40));
    byStyle->setPadding({ 2, 2, 2, 2 });
    byStyle->onStyleApply("Item", style("  item-id: 101\n  flip-direction: 1\n"));
    const auto steps = frameBufferSteps(*byStyle);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].step, DrawObject::Step::BindFrameBuffer);
    EXPECT_EQ(steps[0].size, Size(32, 32));
    EXPECT_EQ(steps[1].step, DrawObject::Step::ReleaseFrameBuffer);
    EXPECT_EQ(steps[1].dest, byStyle->getPaddingRect());
    EXPECT_EQ(steps[1].flip, FlipDirection::Horizontal);

    auto byCall = std::make_shared<UIItem>();
    byCall->setRect(Rect(10, 20, 40, 40));
    byCall->setPadding({ 2, 2, 2, 2 });
    byCall->setItemId(101);
    byCall->setFlipDirection(1);
    EXPECT_EQ(frameBufferSteps(*byCall)[1].flip, steps[1].flip);

    // Other panes, a hidden or missing item: no buffer at all.
    EXPECT_TRUE(frameBufferSteps(*byCall, DrawPoolMap).empty());
    byCall->setItemVisible(false);
    EXPECT_TRUE(frameBufferSteps(*byCall).empty());
    byCall->setItemVisible(true);
    byCall->clearItem();
    EXPECT_TRUE(frameBufferSteps(*byCall).empty());

    // The draw gives the item the widget's colour and wanted id.
    auto coloured = std::make_shared<UIItem>();
    auto item = Item::create(100);
    coloured->setItem(item);
    coloured->setColor(Color::red);
    item->setId(101);
    frameBufferSteps(*coloured);
    EXPECT_EQ(item->getColor(), Color::red);
    EXPECT_EQ(item->getId(), 100);

    auto missile = std::make_shared<UIMissile>();
    missile->setRect(Rect(0, 0, 32, 32));
    missile->setMissileId(2);
    EXPECT_EQ(frameBufferSteps(*missile).size(), 2u);
    missile->setMissileVisible(false);
    EXPECT_TRUE(frameBufferSteps(*missile).empty());
    g_drawPool.resetSelectedPool();
    g_drawPool.terminate();
}

TEST_F(ThingWidgetTest, ShadersFollowTheShownThing)
{
    auto item = std::make_shared<UIItem>();
    item->setShader("no such shader");
    EXPECT_FALSE(item->hasShader());
    item->setItemId(100);
    EXPECT_FALSE(item->hasShader());
    EXPECT_EQ(item->getItem()->getShaderId(), 0);

    auto effect = std::make_shared<UIEffect>();
    effect->setShader("unknown");
    EXPECT_FALSE(effect->hasShader());
    auto missile = std::make_shared<UIMissile>();
    EXPECT_FALSE(missile->hasShader());
}

TEST_F(ThingWidgetTest, EffectsAndMissilesFromScripts)
{
    ASSERT_EQ(run(R"(
        m = UIMissile.create()
        emptyDirection = m:getDirection()
        m:setDirection(1)
        m:setMissileId(5)
        made = m:getMissileId()
        facing = m:getDirection()
        m:setDirection(200)
        m:setMissileId(0)
        cleared = m:getMissile()
        e = UIEffect.create()
        e:setEffectId(1)
        effectId = e:getEffectId()
        e:setEffectId(70000)
        wrapped = e:getEffectId()
        e:clearEffect()
        afterClear = e:getEffectId()
    )"), "");
    expectValues({ { "emptyDirection", "8" }, { "made", "5" }, { "facing", "2" }, { "cleared", "nil" }, { "effectId", "1" },
                   { "wrapped", "1" }, { "afterClear", "0" } });
    EXPECT_EQ(eval("e:isDraggable() and m:isDraggable()"), "true");

    auto given = Missile::create();
    given->setId(3);
    given->setDirection(Kvc::West);
    auto widget = std::make_shared<UIMissile>();
    widget->setMissile(given);
    EXPECT_EQ(widget->getDirection(), Kvc::West);

    auto styled = std::make_shared<UIMissile>();
    styled->onStyleApply("Missile", style("  missile-id: 2\n  direction: 3\n  missile-visible: false\n  virtual: true\n"));
    EXPECT_EQ(styled->getMissileId(), 2);
    EXPECT_EQ(styled->getDirection(), Kvc::West);
    EXPECT_FALSE(styled->isMissileVisible());
    EXPECT_TRUE(styled->isVirtual());
    EXPECT_ANY_THROW(std::make_shared<UIEffect>()->onStyleApply("Effect", style("  effect-id: x\n")));
}

} // namespace
