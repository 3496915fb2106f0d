#include "kit/bytewriter.h"
#include "kit/fakemapservices.h"
#include "kit/gameclock.h"
#include "kit/gamescript.h"
#include "kit/gametest.h"
#include "kit/recordinglightsink.h"
#include "kit/recordingmappool.h"

#include "app/core/clock.h"
#include "game/objects/attachedeffect.h"
#include "game/objects/effect.h"
#include "game/objects/item.h"
#include "game/objects/missile.h"
#include "game/things/types/thingtype.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using qentest::FixtureType;
using qentest::FixtureTypes;
using qentest::PoolAdd;

// Things over fixture types whose every cell is a sprite of its own, drawn
// into the real map pool, headless: item 100 stacks on 4 × 2 patterns,
// 101 is one lit sprite on sale, effect 1 has two phases on 2 × 2 patterns
// with a light, effect 2 eight x-patterns (one per direction), missile 1
// 3 × 3 patterns.
class ThingDrawsTest : public qentest::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        FixtureTypes types;
        types.items.push_back(FixtureType().flag(ThingAttrStackable).patterns(4, 2).sprites({ 1, 2, 3, 4, 5, 6, 7, 8 }));
        const std::string market = qentest::ByteWriter().u16(3).u16(101).u16(101).string("lamp").u16(0).u16(8).bytes();
        types.items.push_back(FixtureType().light(3, 215).flag(ThingAttrMarket, market).sprites({ 9 }));
        types.effects.push_back(FixtureType().patterns(2, 2).phases(2, 100).light(4, 215).sprites({ 10, 11, 12, 13, 14, 15, 16, 17 }));
        types.effects.push_back(FixtureType().patterns(8).sprites({ 18, 19, 20, 21, 22, 23, 24, 25 }));
        types.missiles.push_back(FixtureType().patterns(3, 3).sprites({ 26, 27, 28, 29, 30, 31, 32, 33, 34 }));
        loadTypes(types);
        loadSprites(34);
        m_map.setCentralPosition(Position(100, 100, 7));
    }
    void TearDown() override
    {
        m_clock.poll();
        m_script.reset();
        GameTest::TearDown();
    }

    // Where the type keeps the cell of those patterns in its atlas.
    static Rect cell(uint16_t id, ThingCategory category, int x, int y, int phase = 0)
    {
        ThingType& type = *g_things.getThingType(id, category);
        const size_t index = static_cast<size_t>(y * type.getNumPatternX() + x);
        return type.getTexture(phase).cells.at(index).opaqueRect;
    }

    qentest::GameClock m_clock;
    qentest::FakeMapServices m_map;
    qentest::RecordingMapPool m_pool;
    qentest::RecordingLightSink m_lights;
    std::optional<qentest::GameScript> m_script;
};

TEST_F(ThingDrawsTest, AFixtureTypeDrawsItsCellOntoTheDestination)
{
    ThingType& type = *g_things.getThingType(100, ThingCategoryItem);
    type.draw(Point(64, 32), 0, 3, 1, 0, 0, Color::white);
    ASSERT_EQ(m_pool.adds().size(), 1u);
    const PoolAdd& add = m_pool.adds()[0];
    EXPECT_EQ(add.dest, Rect(64, 32, 32, 32));
    EXPECT_EQ(add.src, cell(100, ThingCategoryItem, 3, 1));
    EXPECT_EQ(add.src.size(), Size(32, 32));
    EXPECT_EQ(add.texture, type.getTexture(0).texture.load());
}

TEST_F(ThingDrawsTest, ItemsDrawTheCellOfTheirCountInTheirColour)
{
    struct Case
    {
        int count;
        Point pattern;
    };
    const Case cases[] = { { 1, { 0, 0 } }, { 4, { 3, 0 } }, { 5, { 0, 1 } }, { 24, { 1, 1 } }, { 100, { 3, 1 } } };
    const ItemPtr item = Item::create(100);
    item->setColor(Color(255, 255, 255, 128));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        m_pool.clear();
        item->setCount(c.count);
        item->draw(Point(32, 32), true, &m_lights);
        ASSERT_EQ(m_pool.adds().size(), 1u);
        EXPECT_EQ(m_pool.adds()[0].src, cell(100, ThingCategoryItem, c.pattern.x, c.pattern.y));
        EXPECT_EQ(m_pool.adds()[0].color, Color(255, 255, 255, 128));
    }
    // A colour too faint is not drawn at all.
    m_pool.clear();
    item->setColor(Color(255, 255, 255, 0));
    item->draw(Point(32, 32), true, &m_lights);
    EXPECT_TRUE(m_pool.adds().empty());
}

TEST_F(ThingDrawsTest, AMarkedItemIsDrawnTwiceAndTheSecondPassBlinks)
{
    const ItemPtr item = Item::create(101);
    const auto drawPasses = [&] {
        m_pool.clear();
        item->draw(Point(32, 32), true, &m_lights);
        return m_pool.adds();
    };
    EXPECT_EQ(drawPasses().size(), 1u);

    item->setHighlight("blue");
    item->setMarked("red");
    m_clock.advance(1000 - g_clock.millis() % 1000);
    const std::vector<PoolAdd> first = drawPasses();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].color, Color::white);
    EXPECT_EQ(first[1].dest, first[0].dest);
    EXPECT_EQ(first[1].src, first[0].src);
    // The marked colour wins over the highlight; at a whole second it is at 0.6.
    EXPECT_EQ(first[1].color.r(), 255);
    EXPECT_EQ(first[1].color.b(), 0);
    EXPECT_NEAR(first[1].color.aF(), 0.6f, 0.01f);
    m_clock.advance(500);
    const std::vector<PoolAdd> later = drawPasses();
    ASSERT_EQ(later.size(), 2u);
    EXPECT_NEAR(later[1].color.aF(), 0.1f, 0.01f);
    // The second pass gives no light of its own.
    EXPECT_EQ(m_lights.lights().size(), 3u);

    item->setMarked("white");
    const std::vector<PoolAdd> highlighted = drawPasses();
    ASSERT_EQ(highlighted.size(), 2u);
    EXPECT_EQ(highlighted[1].color.b(), 255);
    EXPECT_EQ(highlighted[1].color.r(), 0);

    // The light pass draws no sprite, marked or not.
    item->setMarked("red");
    m_pool.clear();
    item->draw(Point(32, 32), false, &m_lights);
    EXPECT_TRUE(m_pool.adds().empty());
}

TEST_F(ThingDrawsTest, AnItemsLightPassAddsOnlyLight)
{
    const ItemPtr item = Item::create(101);
    item->drawLight(Point(32, 32), &m_lights);
    EXPECT_TRUE(m_pool.adds().empty());
    ASSERT_EQ(m_lights.lights().size(), 1u);
    EXPECT_EQ(m_lights.lights()[0].light, Light(3, 215));
    EXPECT_EQ(m_lights.lights()[0].center, Rect(32, 32, 32, 32).center());
}

TEST_F(ThingDrawsTest, ExactSizesComeFromTheTypeAndItemsUseTheirOwnPatterns)
{
    const ItemPtr item = Item::create(100);
    item->setCount(5);
    EXPECT_EQ(item->getExactSize(0, 7, 7, 7, 7), 32);
    EXPECT_EQ(Item::create(0)->getExactSize(), 0);

    m_script.emplace();
    push_luavalue(Item::create(101));
    g_lua.setGlobal("lamp");
    EXPECT_EQ(m_script->eval("lamp:getExactSize()"), "32");
    EXPECT_EQ(m_script->eval("lamp:getMarketData().name .. ' ' .. lamp:getMarketData().requiredLevel"), "lamp 8");
    EXPECT_EQ(m_script->eval("#lamp:getNpcSaleData()"), "0");
}

TEST_F(ThingDrawsTest, EffectsDrawTheirPatternWithTheSourcesAlphaOnce)
{
    const EffectPtr effect = Effect::create();
    effect->setId(1);
    effect->setPosition(Position(101, 101, 7));
    effect->onAppear();
    const Point pattern = effect->patternToDraw();

    m_map.setEffectAlpha(2, 0.5f);
    struct Case
    {
        uint8_t source;
        float opacity;
    };
    for (const Case c : { Case{ 0, 1.0f }, Case{ 2, 0.5f }, Case{ 5, 1.0f } }) {
        SCOPED_TRACE(c.source);
        m_pool.clear();
        effect->setSource(c.source);
        effect->draw(Point(32, 32), true, &m_lights);
        ASSERT_EQ(m_pool.adds().size(), 1u);
        EXPECT_EQ(m_pool.adds()[0].src, cell(1, ThingCategoryEffect, pattern.x, pattern.y));
        EXPECT_FLOAT_EQ(m_pool.adds()[0].opacity, c.opacity);
        EXPECT_EQ(m_pool.adds()[0].drawOrder, DrawOrderFirst);
        EXPECT_FLOAT_EQ(m_pool.pool().getOpacity(), 1.0f);
    }
    // The second phase after 100 ms.
    m_pool.clear();
    m_clock.advance(100);
    effect->draw(Point(32, 32), true, &m_lights);
    ASSERT_EQ(m_pool.adds().size(), 1u);
    EXPECT_EQ(m_pool.adds()[0].src, cell(1, ThingCategoryEffect, pattern.x, pattern.y, 1));

    // The light pass: light, no sprite, no alpha left behind.
    m_pool.clear();
    const size_t lights = m_lights.lights().size();
    effect->draw(Point(32, 32), false, &m_lights);
    EXPECT_TRUE(m_pool.adds().empty());
    EXPECT_EQ(m_lights.lights().size(), lights + 1);
    EXPECT_FLOAT_EQ(m_pool.pool().getOpacity(), 1.0f);
}

TEST_F(ThingDrawsTest, MissilesFlyInDrawOrderThreeWithTheirSourcesAlpha)
{
    const MissilePtr missile = Missile::create();
    missile->setId(1);
    missile->setPath(Position(100, 100, 7), Position(104, 100, 7));
    m_map.setMissileAlpha(0.25f);
    m_map.setEffectAlpha(3, 0.5f);
    m_clock.advance(static_cast<int64_t>(missile->getDuration() / 2));

    struct Case
    {
        uint8_t source;
        float scale;
        float opacity;
        int offset;
    };
    // Half of four tiles east (300 ms), at the pool's scale.
    ASSERT_FLOAT_EQ(missile->getDuration(), 300.0f);
    const Case cases[] = { { 0, 1.0f, 0.25f, 64 }, { 3, 1.0f, 0.5f, 64 }, { 7, 1.0f, 1.0f, 64 }, { 0, 0.5f, 0.25f, 32 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{ c.source } << " at " << c.scale);
        m_pool.clear();
        m_pool.pool().setScaleFactor(c.scale);
        missile->setSource(c.source);
        missile->draw(Point(32, 32), true, nullptr);
        ASSERT_EQ(m_pool.adds().size(), 1u);
        const PoolAdd& add = m_pool.adds()[0];
        EXPECT_EQ(add.drawOrder, DrawOrderFourth);
        EXPECT_FLOAT_EQ(add.opacity, c.opacity);
        EXPECT_EQ(add.src, cell(1, ThingCategoryMissile, 2, 1));
        EXPECT_EQ(add.dest.topLeft(), Point(32 + c.offset, 32));
        EXPECT_EQ(m_pool.pool().getDrawOrder(), DrawOrderFirst);
        EXPECT_FLOAT_EQ(m_pool.pool().getOpacity(), 1.0f);
    }
}

TEST_F(ThingDrawsTest, AttachedEffectsDrawTheCellOfTheirDirectionInTheirPass)
{
    const AttachedEffectPtr effect = AttachedEffect::create(2, ThingCategoryEffect);
    for (uint8_t direction = 0; direction < 8; ++direction) {
        SCOPED_TRACE(int{ direction });
        m_pool.clear();
        effect->setDirection(static_cast<Kvc::Direction>(direction));
        effect->draw(Point(32, 32), false, nullptr);
        ASSERT_EQ(m_pool.adds().size(), 1u);
        EXPECT_EQ(m_pool.adds()[0].src, cell(2, ThingCategoryEffect, direction, 0));
        EXPECT_EQ(m_pool.adds()[0].drawOrder, DrawOrderThird);
    }
    EXPECT_EQ(m_pool.pool().getDrawOrder(), DrawOrderFirst);

    // Under the owner facing north, over it facing south.
    effect->setDirOffset(Kvc::South, 0, 0, true);
    const auto drawn = [&](Kvc::Direction direction, bool onTop) {
        m_pool.clear();
        effect->setDirection(direction);
        effect->draw(Point(32, 32), onTop, nullptr);
        return m_pool.adds().size();
    };
    EXPECT_EQ(drawn(Kvc::North, false), 1u);
    EXPECT_EQ(drawn(Kvc::North, true), 0u);
    EXPECT_EQ(drawn(Kvc::South, false), 0u);
    EXPECT_EQ(drawn(Kvc::South, true), 1u);
}

TEST_F(ThingDrawsTest, AnImageEffectDrawsItsSizeAtThePoolsScale)
{
    writeFile("glow.png", qentest::pngOf(64, 64, { 255, 255, 0, 255 }));
    auto prototype = AttachedEffect::create(2, ThingCategoryEffect);
    prototype->setImage("/glow.png", false);
    const AttachedEffectPtr effect = prototype->clone();
    ASSERT_NE(effect->getTexture(), nullptr);
    for (const float scale : { 1.0f, 2.0f }) {
        m_pool.clear();
        m_pool.pool().setScaleFactor(scale);
        effect->draw(Point(32, 32), false, nullptr);
        ASSERT_EQ(m_pool.adds().size(), 1u);
        EXPECT_EQ(m_pool.adds()[0].dest, Rect(32, 32, static_cast<int>(64 * scale), static_cast<int>(64 * scale)));
    }
}

TEST_F(ThingDrawsTest, AMovingEffectIsHalfATileOnAtHalfItsDuration)
{
    // An item's sprite: an effect type's own phase timing would restart the timer.
    const AttachedEffectPtr effect = AttachedEffect::create(101, ThingCategoryItem);
    effect->setDuration(500);
    effect->move(Position(100, 100, 7), Position(101, 100, 7));
    m_clock.advance(250);
    effect->draw(Point(32, 32), false, nullptr);
    ASSERT_EQ(m_pool.adds().size(), 1u);
    EXPECT_EQ(m_pool.adds()[0].dest.topLeft(), Point(48, 32));
}

TEST_F(ThingDrawsTest, WavesMoveScaleAndFadeTheDrawAtEachPoolScale)
{
    enum class Wave
    {
        Bounce,
        Pulse,
        Fade
    };
    struct Case
    {
        Wave wave;
        float scale;
        int elapsed;
        int value;
    };
    // Height 10 (fade: 100), speed 100: H = height × scale, a triangle of period 2H.
    const Case cases[] = {
        { Wave::Bounce, 1.0f, 7, 7 },   { Wave::Bounce, 0.5f, 7, 3 },  { Wave::Bounce, 0.25f, 7, 2 },
        { Wave::Pulse, 1.0f, 7, 7 },    { Wave::Pulse, 0.5f, 7, 3 },   { Wave::Pulse, 0.25f, 7, 2 },
        { Wave::Fade, 1.0f, 40, 40 },   { Wave::Fade, 0.5f, 40, 40 },  { Wave::Fade, 0.25f, 40, 10 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.wave) << " at " << c.scale);
        const AttachedEffectPtr effect = AttachedEffect::create(2, ThingCategoryEffect);
        if (c.wave == Wave::Bounce)
            effect->setBounce(0, 10, 100);
        else if (c.wave == Wave::Pulse)
            effect->setPulse(0, 10, 100);
        else
            effect->setFade(0, 100, 100);
        m_clock.advance(c.elapsed);
        m_pool.clear();
        m_pool.pool().setScaleFactor(c.scale);
        effect->draw(Point(64, 64), false, nullptr);
        ASSERT_EQ(m_pool.adds().size(), 1u);
        const PoolAdd& add = m_pool.adds()[0];
        const int side = static_cast<int>(32 * add.scale);
        switch (c.wave) {
            case Wave::Bounce:
                EXPECT_EQ(add.dest, Rect(64 - c.value, 64 - c.value, side, side));
                EXPECT_FLOAT_EQ(add.scale, c.scale);
                break;
            case Wave::Pulse:
                EXPECT_FLOAT_EQ(add.scale, c.scale + c.value / 100.0f);
                EXPECT_EQ(add.dest.topLeft(), Point(64, 64));
                break;
            case Wave::Fade:
                EXPECT_FLOAT_EQ(add.opacity, c.value / 100.0f);
                break;
        }
        // Every wave gives the pool back as it found it.
        EXPECT_FLOAT_EQ(m_pool.pool().getScaleFactor(), c.scale);
        EXPECT_FLOAT_EQ(m_pool.pool().getOpacity(), 1.0f);
    }
}

} // namespace
