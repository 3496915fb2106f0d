#include "game/kit/assetmessages.h"
#include "game/kit/thingstest.h"
#include "net/gamefeature.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qentest;

namespace {

constexpr uint64_t bit(int n) { return uint64_t{ 1 } << n; }

class ThingTypeAppearanceTest : public ThingsTest
{
protected:
    ThingTypePtr fromAppearance(const appearances::Appearance& appearance, ThingCategory category = ThingCategoryItem)
    {
        auto type = std::make_shared<ThingType>();
        type->unserializeAppearance(static_cast<uint16_t>(appearance.id()), category, appearance);
        return type;
    }
    ThingTypePtr fromFlags(const std::function<void(appearances::AppearanceFlags&)>& fill)
    {
        appearances::Appearance appearance;
        appearance.set_id(100);
        appearance.set_name("Sword");
        fill(*appearance.mutable_flags());
        return fromAppearance(appearance);
    }
};

TEST_F(ThingTypeAppearanceTest, FlagsSetTheirBitsAndValues)
{
    struct Case
    {
        const char* name;
        std::function<void(appearances::AppearanceFlags&)> fill;
        uint64_t flags;
    };
    const Case cases[] = {
        { "bottom false still counts", [](auto& f) { f.set_bottom(false); }, bit(2) },
        { "clip false is nothing", [](auto& f) { f.set_clip(false); }, 0 },
        { "hook south holding east", [](auto& f) { f.mutable_hook()->set_south(appearances::HOOK_TYPE_EAST); }, bit(20) },
        { "hook east holding south", [](auto& f) { f.mutable_hook()->set_east(appearances::HOOK_TYPE_SOUTH); }, bit(19) },
        { "empty sale list", [](auto& f) { f.clear_npcsaledata(); }, 0 },
        { "proficiency without the feature", [](auto& f) { f.mutable_proficiency()->set_proficiency_id(7); }, 0 },
        { "default action has no bit", [](auto& f) { f.mutable_default_action()->set_action(appearances::PLAYER_ACTION_LOOK); }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ThingTypePtr type = fromFlags(c.fill);
        EXPECT_EQ(type->getFlags(), c.flags);
        EXPECT_EQ(type->getProficiencyId(), 0u);
    }
    EXPECT_EQ(fromFlags([](auto& f) { f.mutable_default_action()->set_action(appearances::PLAYER_ACTION_LOOK); })->getDefaultAction(),
              appearances::PLAYER_ACTION_LOOK);

    setVersion(1310, { Kvc::GameProficiency });
    const ThingTypePtr proficient = fromFlags([](auto& f) { f.mutable_proficiency()->set_proficiency_id(7); });
    EXPECT_EQ(proficient->getFlags(), bit(51));
    EXPECT_EQ(proficient->getProficiencyId(), 7u);
}

TEST_F(ThingTypeAppearanceTest, WeaponTypesAndSaleData)
{
    EXPECT_EQ(fromFlags([](auto& f) { f.set_weapon_type(appearances::WEAPON_TYPE_CROSSBOW); })->getWeaponType(), 19u);
    EXPECT_EQ(fromFlags([](auto& f) { f.set_weapon_type(appearances::WEAPON_TYPE_SWORD); })->getWeaponType(), 20u);
    EXPECT_EQ(fromFlags([](auto&) {})->getWeaponType(), 0u);

    const ThingTypePtr seller = fromFlags([](auto& f) {
        auto* first = f.add_npcsaledata();
        first->set_name("Baltim");
        first->set_location("Thais");
        first->set_sale_price(12);
        auto* second = f.add_npcsaledata();
        second->set_name("Rachel");
        second->set_buy_price(30);
        second->set_currency_quest_flag_display_name("tokens");
    });
    EXPECT_EQ(seller->getFlags(), bit(46));
    ASSERT_EQ(seller->getNpcSaleData().size(), 2u);
    EXPECT_EQ(seller->getNpcSaleData()[0], (NPCData{ "Baltim", "Thais", 12, 0, 0, "" }));
    EXPECT_EQ(seller->getNpcSaleData()[1], (NPCData{ "Rachel", "", 0, 30, 0, "tokens" }));
}

TEST_F(ThingTypeAppearanceTest, MarketRecordTakesProfessionsAndTheRightName)
{
    const auto market = [](std::vector<appearances::PLAYER_PROFESSION> professions) {
        return [professions](appearances::AppearanceFlags& f) {
            auto* m = f.mutable_market();
            m->set_category(appearances::ITEM_CATEGORY_SWORDS);
            m->set_trade_as_object_id(3031);
            m->set_name("Market Sword");
            m->set_minimum_level(8);
            for (auto p : professions)
                m->add_restrict_to_profession(p);
        };
    };
    const ThingTypePtr type = fromFlags(market({ appearances::PLAYER_PROFESSION_KNIGHT, appearances::PLAYER_PROFESSION_PALADIN,
                                              appearances::PLAYER_PROFESSION_PROMOTED }));
    EXPECT_EQ(type->getFlags(), bit(34));
    EXPECT_EQ(type->getMarketData().restrictVocation, 515);
    EXPECT_EQ(type->getMarketData().category, 20);
    EXPECT_EQ(type->getMarketData().tradeAs, 3031);
    EXPECT_EQ(type->getMarketData().requiredLevel, 8);
    // The .dat road off: the appearance's own name, whatever the market says.
    EXPECT_EQ(type->getMarketData().name, "Sword");
    EXPECT_EQ(fromFlags(market({ appearances::PLAYER_PROFESSION_NONE }))->getMarketData().restrictVocation, 0);

    setVersion(1310, { Kvc::GameLoadSprInsteadProtobuf });
    ThingTypePtr overlaid = fromFlags(market({}));
    EXPECT_EQ(overlaid->getMarketData().name, "Market Sword");
    appearances::AppearanceFlags renamed;
    renamed.mutable_market()->set_name("Other");
    overlaid->applyAppearanceFlags(renamed);
    EXPECT_EQ(overlaid->getMarketData().name, "Market Sword");
}

TEST_F(ThingTypeAppearanceTest, GroupsOfDifferentLayoutsSpreadToTheLargest)
{
    appearances::Appearance outfit;
    outfit.set_id(35);
    std::vector<uint32_t> idle{ 1, 2, 3, 4 };
    std::vector<uint32_t> moving;
    for (uint32_t i = 0; i < 64; ++i)
        moving.push_back(100 + i);
    addFrameGroup(outfit, appearances::FIXED_FRAME_GROUP_OUTFIT_IDLE, idle)->mutable_sprite_info()->set_pattern_width(4);
    auto* walk = addFrameGroup(outfit, appearances::FIXED_FRAME_GROUP_OUTFIT_MOVING, moving, 8)->mutable_sprite_info();
    walk->set_pattern_width(4);
    walk->set_layers(2);

    const ThingTypePtr type = fromAppearance(outfit, ThingCategoryCreature);
    EXPECT_EQ(type->getLayers(), 2);
    EXPECT_EQ(type->getNumPatternX(), 4);
    EXPECT_EQ(type->getTextures().size(), 9u);
    EXPECT_EQ(type->getAnimationPhases(), 8);
    ASSERT_NE(type->getAnimator(), nullptr);
    EXPECT_EQ(type->getIdleAnimator(), nullptr);

    const std::vector<uint32_t>& sprites = type->getSprites();
    ASSERT_EQ(sprites.size(), 72u);
    // Each idle frame repeats its only layer for layer 1.
    EXPECT_EQ(std::vector<uint32_t>(sprites.begin(), sprites.begin() + 8), (std::vector<uint32_t>{ 1, 1, 2, 2, 3, 3, 4, 4 }));
    EXPECT_EQ(std::vector<uint32_t>(sprites.begin() + 8, sprites.end()), moving);
}

TEST_F(ThingTypeAppearanceTest, ZeroCountsAreOneAndTheSpriteLimitHolds)
{
    appearances::Appearance zero;
    zero.set_id(100);
    auto* info = addFrameGroup(zero, appearances::FIXED_FRAME_GROUP_OBJECT_INITIAL, { 7 })->mutable_sprite_info();
    info->set_pattern_width(0);
    info->set_layers(0);
    const ThingTypePtr zeroType = fromAppearance(zero);
    EXPECT_EQ(zeroType->getNumPatternX(), 1);
    EXPECT_EQ(zeroType->getLayers(), 1);
    EXPECT_EQ(zeroType->getSprites(), (std::vector<uint32_t>{ 7 }));

    const auto sized = [](std::vector<std::pair<uint32_t, uint32_t>> groups) {
        appearances::Appearance big;
        big.set_id(100);
        for (auto [width, height] : groups) {
            auto* group = addFrameGroup(big, appearances::FIXED_FRAME_GROUP_OBJECT_INITIAL, { 1 })->mutable_sprite_info();
            group->set_pattern_width(width);
            group->set_pattern_height(height);
        }
        return big;
    };
    const ThingTypePtr full = fromAppearance(sized({ { 64, 64 } }));
    EXPECT_EQ(full->getSprites().size(), 4096u);
    EXPECT_EQ(full->getSprites()[1], 0u);

    // One over, and two groups that only overflow once spread to 64 x 64.
    for (const auto& groups : { std::vector<std::pair<uint32_t, uint32_t>>{ { 64, 64 }, { 1, 1 } },
                                std::vector<std::pair<uint32_t, uint32_t>>{ { 64, 1 }, { 1, 64 } } }) {
        ThingType type;
        try {
            type.unserializeAppearance(100, ThingCategoryItem, sized(groups));
            ADD_FAILURE() << "the limit held nothing back";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "a thing type has more than 4096 sprites");
        }
    }
}

TEST_F(ThingTypeAppearanceTest, SizeComesFromTheSheetHoldingTheFirstSprite)
{
    g_spriteAppearances.addSpriteSheet(std::make_shared<SpriteSheet>(1000, 1035, 3, "big.lzma"));
    appearances::Appearance object;
    object.set_id(100);
    addFrameGroup(object, appearances::FIXED_FRAME_GROUP_OBJECT_INITIAL, { 1000 });
    addFrameGroup(object, appearances::FIXED_FRAME_GROUP_OBJECT_INITIAL, { 5 });
    EXPECT_EQ(fromAppearance(object)->getSize(), Size(2, 2));

    setVersion(1310, { Kvc::GameLoadSprInsteadProtobuf });
    const ThingTypePtr flagsOnly = fromAppearance(object);
    EXPECT_TRUE(flagsOnly->getSprites().empty());
    EXPECT_FALSE(flagsOnly->isNull());
}

}
