#include "game/kit/gamescript.h"
#include "game/kit/spritewriter.h"
#include "game/kit/thingstest.h"

#include "game/map/widgets/uisprite.h"
#include "graphics/textures/texture.h"
#include "resources/kvml_test_helpers.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Sprite 1 red, sprite 2 absent.
class SpriteWidgetTest : public qentest::ThingsTest
{
protected:
    void SetUp() override
    {
        ThingsTest::SetUp();
        m_script.emplace();
    }
    void TearDown() override
    {
        m_script.reset();
        ThingsTest::TearDown();
    }

    void loadSprites()
    {
        writeFile("s.spr", qentest::sprFile(1, { qentest::SprPixels().solid(0, 1024, { 200, 10, 20, 255 }).bytes(), std::nullopt }));
        ASSERT_TRUE(g_sprites.loadSpr("/s.spr"));
    }

    std::optional<qentest::GameScript> m_script;
};

TEST_F(SpriteWidgetTest, IdsBeforeAndAfterTheStoreLoads)
{
    ASSERT_EQ(m_script->run("s = UISprite.create() s:setSpriteId(1)"), "");
    EXPECT_EQ(m_script->eval("s:getSpriteId()"), "0");
    EXPECT_EQ(m_script->eval("s:hasSprite()"), "false");

    loadSprites();
    struct Case
    {
        int id;
        int stored;
        bool sprite;
    };
    const Case cases[] = { { 1, 1, true }, { 2, 2, false }, { 500, 500, false }, { -1, 0, false }, { 65537, 0, false }, { 0, 0, false } };
    auto widget = std::make_shared<UISprite>();
    for (const Case& c : cases) {
        widget->setSpriteId(c.id);
        EXPECT_EQ(widget->getSpriteId(), c.stored) << c.id;
        EXPECT_EQ(widget->hasSprite(), c.sprite) << c.id;
    }
    widget->setSpriteId(1);
    ASSERT_TRUE(widget->hasSprite());
    ASSERT_EQ(m_script->run("s:setSpriteId(1) s:setSpriteColor('#ff000080') s:clearSprite()"), "");
    EXPECT_EQ(m_script->eval("s:hasSprite()"), "false");

    widget->onStyleApply("Sprite", kvmltest::parseNode("Sprite\n  sprite-visible: false\n  sprite-color: #00ff00\n  sprite-id: 1\n"));
    EXPECT_FALSE(widget->isSpriteVisible());
    EXPECT_EQ(widget->getSpriteColor(), Color::green);
    EXPECT_EQ(widget->getSpriteId(), 1);
    EXPECT_ANY_THROW(widget->onStyleApply("Sprite", kvmltest::parseNode("Sprite\n  sprite-color: nothing-like-a-colour\n")));
}

} // namespace
