#include "kit/gamescript.h"

#include "game/session/game.h"
#include "game/luavalues/gameluavalues.h"
#include "game/base/outfit.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The outfit colours as the palette's designers list them, row by row.
constexpr const char* Golden[7] = {
    "FFFFFF FFD4BF FFE9BF FFFFBF E9FFBF D4FFBF BFFFBF BFFFD4 BFFFE9 BFFFFF BFE9FF BFD4FF BFBFFF D4BFFF E9BFFF FFBFFF FFBFE9 FFBFD4 FFBFBF",
    "DADADA BF9F8F BFAF8F BFBF8F AFBF8F 9FBF8F 8FBF8F 8FBF9F 8FBFAF 8FBFBF 8FAFBF 8F9FBF 8F8FBF 9F8FBF AF8FBF BF8FBF BF8FAF BF8F9F BF8F8F",
    "B6B6B6 BF7F5F BF9F5F BFBF5F 9FBF5F 7FBF5F 5FBF5F 5FBF7F 5FBF9F 5FBFBF 5F9FBF 5F7FBF 5F5FBF 7F5FBF 9F5FBF BF5FBF BF5F9F BF5F7F BF5F5F",
    "919191 BF6A3F BF943F BFBF3F 94BF3F 6ABF3F 3FBF3F 3FBF6A 3FBF94 3FBFBF 3F94BF 3F6ABF 3F3FBF 6A3FBF 943FBF BF3FBF BF3F94 BF3F6A BF3F3F",
    "6D6D6D FF5500 FFAA00 FFFF00 A9FF00 54FF00 00FF00 00FF55 00FFAA 00FFFF 00A9FF 0055FF 0000FF 5400FF AA00FF FF00FF FF00A9 FF0055 FF0000",
    "484848 BF3F00 BF7F00 BFBF00 7FBF00 3FBF00 00BF00 00BF3F 00BF7F 00BFBF 007FBF 003FBF 0000BF 3F00BF 7F00BF BF00BF BF007F BF003F BF0000",
    "242424 7F2A00 7F5500 7F7F00 547F00 2A7F00 007F00 007F2A 007F55 007F7F 00547F 002A7F 00007F 2A007F 55007F 7F007F 7F0054 7F002A 7F0000",
};

std::string hexOf(const Color& color)
{
    char text[8];
    std::snprintf(text, sizeof(text), "%02X%02X%02X", color.r(), color.g(), color.b());
    return text;
}

TEST(Outfit, TheColourTable)
{
    for (int row = 0; row < 7; ++row) {
        std::string line;
        for (int column = 0; column < 19; ++column) {
            const Color color = getOutfitColor(row * 19 + column);
            EXPECT_EQ(color.a(), 255);
            line += (column ? " " : "") + hexOf(color);
        }
        EXPECT_EQ(line, Golden[row]) << "row " << row;
    }
    EXPECT_EQ(getOutfitColor(132), Color(0x7F, 0, 0));
    EXPECT_FLOAT_EQ(getOutfitColor(132).rF(), 127 / 255.0f);
    for (int index : { 0, 133, 200, 255, -1 })
        EXPECT_EQ(getOutfitColor(index), Color::white) << index;
}

TEST(Outfit, ColoursFollowTheirIndicesAndCopiesAreIndependent)
{
    Outfit outfit;
    EXPECT_EQ(outfit.getCategory(), ThingInvalidCategory);
    EXPECT_EQ(outfit.getHeadColor(), Color::white);
    outfit.setHead(132);
    outfit.setBody(82);
    outfit.setLegs(19);
    outfit.setFeet(200);
    EXPECT_EQ(hexOf(outfit.getHeadColor()), "7F0000");
    EXPECT_EQ(hexOf(outfit.getBodyColor()), "00FF00");
    EXPECT_EQ(hexOf(outfit.getLegsColor()), "DADADA");
    EXPECT_EQ(outfit.getFeetColor(), Color::white);

    Outfit copy = outfit;
    copy.setHead(1);
    EXPECT_EQ(hexOf(copy.getHeadColor()), "FFD4BF");
    EXPECT_EQ(hexOf(outfit.getHeadColor()), "7F0000");

    outfit.resetToDefault();
    EXPECT_EQ(outfit.getHead(), 0);
    EXPECT_EQ(outfit.getFeet(), 0);
    EXPECT_EQ(outfit.getHeadColor(), Color::white);
    EXPECT_EQ(outfit.getShader(), "Outfit - Default");
}

TEST(Outfit, EqualityComparesTheLookOnly)
{
    Outfit a;
    a.setId(128);
    a.setHead(10);
    Outfit b = a;
    b.setTemporary(true);
    EXPECT_TRUE(a == b);
    struct Change
    {
        const char* name;
        void (*apply)(Outfit&);
    };
    const Change changes[] = {
        { "category", [](Outfit& o) { o.setCategory(ThingCategoryCreature); } },
        { "type", [](Outfit& o) { o.setId(129); } },
        { "auxType", [](Outfit& o) { o.setAuxId(1); } },
        { "mount", [](Outfit& o) { o.setMount(1); } },
        { "familiar", [](Outfit& o) { o.setFamiliar(1); } },
        { "wings", [](Outfit& o) { o.setWing(1); } },
        { "aura", [](Outfit& o) { o.setAura(1); } },
        { "effect", [](Outfit& o) { o.setEffect(1); } },
        { "head", [](Outfit& o) { o.setHead(11); } },
        { "body", [](Outfit& o) { o.setBody(1); } },
        { "legs", [](Outfit& o) { o.setLegs(1); } },
        { "feet", [](Outfit& o) { o.setFeet(1); } },
        { "addons", [](Outfit& o) { o.setAddons(1); } },
        { "shader", [](Outfit& o) { o.setShader("Outfit - Rainbow"); } },
    };
    for (const auto& change : changes) {
        Outfit changed = a;
        change.apply(changed);
        EXPECT_FALSE(changed == a) << change.name;
    }
}

class OutfitScriptTest : public ::testing::Test
{
protected:
    void TearDown() override { g_game = Game(); }
    qentest::GameScript m_script;
};

TEST_F(OutfitScriptTest, TableKeysFollowTheFeatures)
{
    ASSERT_EQ(m_script.run("probe = { type = 128, head = 132, body = 2, legs = 3, feet = 4, addons = 3, mount = 9 }"), "");
    g_lua.getGlobal("probe");
    Outfit plain = g_lua.castValue<Outfit>();
    EXPECT_EQ(plain.getId(), 128);
    EXPECT_EQ(hexOf(plain.getHeadColor()), "7F0000");
    EXPECT_EQ(plain.getAddons(), 0);
    EXPECT_EQ(plain.getMount(), 0);
    EXPECT_EQ(plain.getCategory(), ThingInvalidCategory);

    g_game.enableFeature(Kvc::GamePlayerAddons);
    g_game.enableFeature(Kvc::GamePlayerMounts);
    const Outfit full = g_lua.castValue<Outfit>();
    g_lua.pop();
    EXPECT_EQ(full.getAddons(), 3);
    EXPECT_EQ(full.getMount(), 9);

    push_luavalue(full);
    g_lua.setGlobal("back");
    EXPECT_EQ(m_script.eval("back.mount .. ' ' .. back.addons .. ' ' .. back.head .. ' ' .. tostring(back.wings)"), "9 3 132 nil");
    g_game.enableFeature(Kvc::GameWingsAurasEffectsShader);
    push_luavalue(full);
    g_lua.setGlobal("back");
    EXPECT_EQ(m_script.eval("back.wings .. ' ' .. back.shaders .. '|'"), "0 |");

    g_lua.pushInteger(3);
    EXPECT_THROW(g_lua.castValue<Outfit>(), LuaBadValueCastException);
    g_lua.pop();
}

} // namespace
