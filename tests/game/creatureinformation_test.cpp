#include "creaturedrawtest.h"

#include "kit/spritewriter.h"

#include "app/core/graphicalapplication.h"
#include "game/base/gameconfig.h"
#include "game/creatures/localplayer.h"
#include "game/base/mapplacement.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/fontfixtures.h"
#include "graphics/text/fontmanager.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "ui/widget/uiwidget.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using qentest::PoolAdd;

constexpr int Bars = DrawFlag::HealthBars;
constexpr int Names = DrawFlag::Names;

// The information above creatures of look 5 (no displacement) on a map
// view of 480 × 352 pixels at scale 1 around (100, 100, 7), the aware range
// 8, 6, 9, 7; names in glyphs 5 wide and 10 high, so "Rat" is 15 × 10. A
// creature at the centre drawn at (224, 160) is anchored at (240, 158).
class CreatureInformationTest : public qentest::CreatureDrawTest
{
protected:
    void SetUp() override
    {
        CreatureDrawTest::SetUp();
        g_fonts.addFont(fixtures::syntheticFont(5, Size(0, 0), 10, "map-text"));
        g_gameConfig.loadFonts();
        m_info.rect = Rect(0, 0, 480, 352);
        m_info.srcRect = m_info.rect;
        m_info.camera = Position(100, 100, 7);
        m_info.awareRange = { 8, 6, 9, 7 };
    }
    void TearDown() override
    {
        g_app.setCreatureInformationScale(1.0f);
        g_fonts.clearFonts();
        CreatureDrawTest::TearDown();
    }

    CreaturePtr named(uint8_t serverType = 1, const Position& at = Position(100, 100, 7))
    {
        const CreaturePtr made = creature(look(Lit), serverType);
        made->setName("Rat");
        made->setPosition(at);
        made->setHealthPercent(100);
        return made;
    }
    std::shared_ptr<LocalPlayer> localPlayer()
    {
        const auto player = std::make_shared<LocalPlayer>();
        player->setOutfit(look(Lit));
        player->setName("Rat");
        player->setPosition(Position(100, 100, 7));
        player->setHealthPercent(100);
        return player;
    }

    // What one information draw recorded; the thread's pool is the map's again after it.
    std::vector<PoolAdd> info(const CreaturePtr& shown, int flags, const Point& dest = Point(224, 160))
    {
        m_pool.clear();
        shown->drawInformation(m_info, dest, flags);
        EXPECT_EQ(g_drawPool.getCurrentType(), DrawPoolMap);
        return m_pool.records();
    }
    static std::vector<Rect> filled(const std::vector<PoolAdd>& records, const Color& color)
    {
        std::vector<Rect> rects;
        for (const PoolAdd& add : records)
            if (add.kind == PoolAdd::Kind::Rect && !add.texture && add.color == color)
                rects.push_back(add.dest);
        return rects;
    }
    static const PoolAdd* text(const std::vector<PoolAdd>& records, const std::string& content)
    {
        for (const PoolAdd& add : records)
            if (add.kind == PoolAdd::Kind::Text && add.text == content)
                return &add;
        return nullptr;
    }
    static std::vector<Rect> textured(const std::vector<PoolAdd>& records)
    {
        std::vector<Rect> rects;
        for (const PoolAdd& add : records)
            if (add.kind == PoolAdd::Kind::Rect && add.texture)
                rects.push_back(add.dest);
        return rects;
    }

    MapPlacement m_info;
};

TEST_F(CreatureInformationTest, HealthFillsTwentyNinePixelsAtMostAndNothingBelowFourPercent)
{
    const CreaturePtr rat = named();
    struct Case
    {
        uint8_t health;
        int right; // 0: no fill
    };
    const Case cases[] = { { 100, 253 }, { 50, 238 }, { 4, 225 }, { 3, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.health));
        rat->setHealthPercent(c.health);
        const std::vector<PoolAdd> records = info(rat, Bars | Names);
        ASSERT_FALSE(records.empty());
        for (const PoolAdd& add : records)
            EXPECT_EQ(add.pool, DrawPoolMapLayer);
        EXPECT_EQ(filled(records, Color::black), (std::vector<Rect>{ Rect(Point(224, 158), Point(254, 161)) }));
        const std::vector<Rect> fill = filled(records, rat->getInformationColor());
        if (c.right == 0) {
            EXPECT_TRUE(fill.empty());
        } else {
            EXPECT_EQ(fill, (std::vector<Rect>{ Rect(Point(225, 159), Point(c.right, 160)) }));
        }
        const PoolAdd* name = text(records, "Rat");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->dest, Rect(232, 146, 15, 10));
        EXPECT_EQ(name->color, rat->getInformationColor());
    }
}

TEST_F(CreatureInformationTest, NameAndBarStayInsideTheViewWithRoomBelowATopName)
{
    const CreaturePtr rat = named();
    // Against the right edge both move left until they end on its last column.
    const std::vector<PoolAdd> right = info(rat, Bars | Names, Point(470, 160));
    EXPECT_EQ(filled(right, Color::black), (std::vector<Rect>{ Rect(Point(449, 158), Point(479, 161)) }));
    ASSERT_NE(text(right, "Rat"), nullptr);
    EXPECT_EQ(text(right, "Rat")->dest, Rect(465, 146, 15, 10));

    // Against the top the name starts on row 0 and the bar 12 rows below it,
    // 24 for the local player.
    struct Case
    {
        const char* name;
        CreaturePtr shown;
        int barTop;
    };
    const Case cases[] = { { "monster", rat, 12 }, { "local player", localPlayer(), 24 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PoolAdd> top = info(c.shown, Bars | Names, Point(224, 0));
        ASSERT_NE(text(top, "Rat"), nullptr);
        EXPECT_EQ(text(top, "Rat")->dest.top(), 0);
        EXPECT_EQ(filled(top, Color::black).at(0), Rect(Point(224, c.barTop), Point(254, c.barTop + 3)));
    }
}

TEST_F(CreatureInformationTest, OnlyVisibleLivingShownCreaturesOnTheCameraFloorGetInformation)
{
    struct Case
    {
        const char* name;
        Position at;
        uint8_t health;
        uint8_t type;
        int flags;
        bool shown;
    };
    const Case cases[] = {
        { "centre", Position(100, 100, 7), 100, 1, Bars, true },
        { "right edge", Position(107, 100, 7), 100, 1, Bars, true },
        { "past the right edge", Position(108, 100, 7), 100, 1, Bars, false },
        { "left edge", Position(93, 100, 7), 100, 1, Bars, true },
        { "past the left edge", Position(92, 100, 7), 100, 1, Bars, false },
        { "bottom edge", Position(100, 105, 7), 100, 1, Bars, true },
        { "past the bottom edge", Position(100, 106, 7), 100, 1, Bars, false },
        { "other floor", Position(100, 100, 6), 100, 1, Bars, false },
        { "dead", Position(100, 100, 7), 0, 1, Bars, false },
        { "hidden", Position(100, 100, 7), 100, 5, Bars, false },
        { "things only", Position(100, 100, 7), 100, 1, DrawFlag::Things | DrawFlag::Light, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CreaturePtr rat = named(1, c.at);
        rat->setHealthPercent(c.health);
        rat->setType(c.type);
        EXPECT_EQ(!info(rat, c.flags).empty(), c.shown);
    }
    const CreaturePtr invisible = named();
    invisible->setOutfit(thingLook(ThingCategoryEffect, 13));
    EXPECT_TRUE(info(invisible, Bars | Names).empty());
    const CreaturePtr invisiblePlayer = named(0);
    invisiblePlayer->setOutfit(thingLook(ThingCategoryEffect, 13));
    EXPECT_FALSE(info(invisiblePlayer, Bars | Names).empty());
}

TEST_F(CreatureInformationTest, TheLocalPlayersRowsHangBelowTheHealthBar)
{
    const std::shared_ptr<LocalPlayer> player = localPlayer();
    player->setMana(50, 100);
    const Color blue(0, 0, 255);
    const Color purple(128, 0, 128);

    // The mana bar belongs to the health bars.
    EXPECT_TRUE(filled(info(player, DrawFlag::ManaBar | Names), blue).empty());
    std::vector<PoolAdd> records = info(player, Bars | DrawFlag::ManaBar);
    EXPECT_EQ(filled(records, blue), (std::vector<Rect>{ Rect(Point(225, 162), Point(238, 163)) }));
    EXPECT_EQ(filled(records, Color::black).back(), Rect(Point(224, 161), Point(254, 164)));

    // A mage with a mana shield gets its row first; no max mana fills the bar.
    player->setVocation(3);
    player->setManaShield(25, 100);
    player->setMana(0, 0);
    records = info(player, Bars | DrawFlag::ManaBar);
    EXPECT_EQ(filled(records, purple), (std::vector<Rect>{ Rect(Point(225, 162), Point(231, 163)) }));
    EXPECT_EQ(filled(records, blue), (std::vector<Rect>{ Rect(Point(225, 165), Point(253, 166)) }));

    // Harmony needs the monk feature and vocation, not the health bar.
    player->setVocation(5);
    player->setHarmony(2);
    player->setSerene(true);
    EXPECT_TRUE(info(player, DrawFlag::Harmony).empty());
    g_gameHook.setFeature(Kvc::GameVocationMonk, true);
    records = info(player, DrawFlag::Harmony);
    EXPECT_EQ(filled(records, Color::black),
              (std::vector<Rect>{ Rect(Point(224, 161), Point(254, 164)), Rect(Point(233, 164), Point(245, 167)) }));
    EXPECT_EQ(filled(records, Color(255, 152, 84)),
              (std::vector<Rect>{ Rect(Point(225, 162), Point(229, 163)), Rect(Point(231, 162), Point(235, 163)) }));
    EXPECT_EQ(filled(records, Color(64, 64, 64)).size(), 3u);
    EXPECT_EQ(filled(records, Color(212, 55, 255)), (std::vector<Rect>{ Rect(Point(234, 165), Point(244, 166)) }));
    g_gameHook.setFeature(Kvc::GameVocationMonk, false);
}

TEST_F(CreatureInformationTest, MarksAndIconsSitAtTheBar)
{
    writeFile("mark.png", qentest::pngOf(11, 11, { 255, 0, 0, 255 }));
    writeFile("icons.png", qentest::pngOf(32, 32, { 0, 255, 0, 255 }));
    const CreaturePtr rat = named();
    rat->setSkull(1);
    rat->setEmblem(2);
    rat->setType(3);
    rat->setShield(4);
    rat->setSkullTexture("/mark.png");
    rat->setEmblemTexture("/mark.png");
    rat->setTypeTexture("/mark.png");
    rat->setShieldTexture("/mark.png", false);
    // An icon without its texture is not drawn.
    rat->setIcon(5);
    rat->setIconTexture("/no such icon.png");
    EXPECT_EQ(textured(info(rat, Bars)), (std::vector<Rect>{ Rect(251, 163, 11, 11), Rect(239, 163, 11, 11),
                                                             Rect(251, 174, 11, 11), Rect(263, 174, 11, 11) }));

    rat->setIcons({ { 1, 1, 3 }, { 2, 1, 0 } });
    rat->setIconsTexture("/icons.png", Rect(0, 0, 9, 9), 3);
    rat->setIconsTexture("/no such icons.png", Rect(0, 0, 9, 9), 1);
    rat->setIconsTexture("/icons.png", Rect(9, 0, 9, 7), 0);
    // Icons come with client 1281.
    EXPECT_EQ(textured(info(rat, Bars)).size(), 4u);
    g_gameHook.setClientVersion(1281);
    const std::vector<PoolAdd> records = info(rat, Bars);
    const std::vector<Rect> rects = textured(records);
    ASSERT_EQ(rects.size(), 6u);
    EXPECT_EQ(rects[4], Rect(251, 163, 9, 9));
    EXPECT_EQ(rects[5], Rect(251, 177, 9, 7));
    const PoolAdd* count = text(records, "3");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->dest.left(), 261);
    EXPECT_EQ(text(records, "0"), nullptr);
}

TEST_F(CreatureInformationTest, CoveredAndFullHealthBlueNpcsChangeTheColour)
{
    const CreaturePtr npc = named(2);
    EXPECT_EQ(text(info(npc, Names), "Rat")->color, npc->getInformationColor());
    g_gameHook.setFeature(Kvc::GameBlueNpcNameColor, true);
    EXPECT_EQ(text(info(npc, Names), "Rat")->color, Color(102, 204, 255));
    npc->setHealthPercent(99);
    EXPECT_EQ(text(info(npc, Names), "Rat")->color, npc->getInformationColor());
    npc->setCovered(true);
    EXPECT_EQ(text(info(npc, Names), "Rat")->color, Color(96, 96, 96));
    g_gameHook.setFeature(Kvc::GameBlueNpcNameColor, false);

    // NPCs lose their bars from client 1100 on.
    g_gameHook.setClientVersion(1099);
    EXPECT_EQ(filled(info(npc, Bars), Color::black).size(), 1u);
    g_gameHook.setClientVersion(1100);
    EXPECT_TRUE(filled(info(npc, Bars), Color::black).empty());
}

TEST_F(CreatureInformationTest, AnInformationScaleShrinksTheAnchorAndScalesThePool)
{
    g_app.setCreatureInformationScale(2.0f);
    const std::vector<PoolAdd> records = info(named(), Bars, Point(464, 160));
    // (480, 158) halves to (240, 79) and stays where it is, edge or not.
    EXPECT_EQ(filled(records, Color::black), (std::vector<Rect>{ Rect(Point(224, 79), Point(254, 82)) }));
}

TEST_F(CreatureInformationTest, AnInformationWidgetDrawsAloneIntoTheInterface)
{
    writeFile("data/setup.kvml", "game\n  creature\n    draw-information-by-widget-beta: true\n");
    g_gameConfig.init();
    ASSERT_TRUE(g_gameConfig.isDrawingInformationByWidget());
    const CreaturePtr rat = named();
    EXPECT_TRUE(info(rat, Bars | Names).empty());

    const auto widget = std::make_shared<UIWidget>();
    widget->setRect(Rect(10, 10, 20, 20));
    widget->setBackgroundColor(Color::red);
    rat->setWidgetInformation(widget);
    const size_t before = g_drawPool.get(DrawPoolForeground)->getObjects(DrawOrderFirst).size();
    EXPECT_TRUE(info(rat, Bars | Names).empty());
    EXPECT_GT(g_drawPool.get(DrawPoolForeground)->getObjects(DrawOrderFirst).size(), before);
    rat->setWidgetInformation(nullptr);
}

} // namespace
