#include "kit/gameclock.h"
#include "kit/gamescript.h"
#include "kit/gametest.h"

#include "app/core/logger.h"
#include "game/session/game.h"
#include "game/objects/item.h"
#include "game/creatures/localplayer.h"
#include "net/gamefeature.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using qentest::FixtureType;
using qentest::FixtureTypes;

const std::string ClothSlot5 = std::string("\x05\x00", 2);
const std::string ClothSlot6 = std::string("\x06\x00", 2);

// Every event of the sheet is recorded as "event(arguments)", the player
// itself as P, items as their id, tables sorted by key.
const char* const RecorderScript = R"(
log = {}
local function show(v)
  if v == player then return 'P' end
  if type(v) == 'table' then
    local keys, parts = {}, {}
    for k in pairs(v) do keys[#keys + 1] = k end
    table.sort(keys)
    for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. '=' .. tostring(v[k]) end
    return '{' .. table.concat(parts, ' ') .. '}'
  end
  if type(v) == 'userdata' then return 'item' .. v:getId() end
  return tostring(v)
end
function record(name, ...)
  local parts = {}
  for i = 1, select('#', ...) do parts[#parts + 1] = show((select(i, ...))) end
  log[#log + 1] = name .. '(' .. table.concat(parts, ', ') .. ')'
end
for _, name in ipairs({ 'onExperienceChange', 'onLevelChange', 'onHealthChange', 'onManaChange', 'onManaShieldChange',
    'onMagicLevelChange', 'onBaseMagicLevelChange', 'onSkillChange', 'onBaseSkillChange', 'onFreeCapacityChange',
    'onTotalCapacityChange', 'onBaseCapacityChange', 'onSoulChange', 'onStaminaChange', 'onRegenerationChange',
    'onOfflineTrainingChange', 'onStatesChange', 'onPremiumChange', 'onVocationChange', 'onBlessingsChange',
    'onSpellsChange', 'onSereneChange', 'onHarmonyChange', 'onFlatDamageHealingChange', 'onAttackInfoChange',
    'onConvertedDamageChange', 'onImbuementsChange', 'onDefenseInfoChange', 'onCombatAbsorbValuesChange',
    'onForgeBonusesChange', 'onExperienceRateChange', 'onInventoryChange', 'onTakeScreenshot',
    'onMultiOfflineTrainingDialog' }) do
  player[name] = function(...) record(name, ...) end
end
g_game = {}
g_game.onResourcesBalanceChange = function(...) record('onResourcesBalanceChange', ...) end
)";

// Items: 100 worn in slot 5 and expiring, 101 in slot 5 on the clock, 102
// in slot 5 without expiry, 103 in slot 6 and expiring, 104 stackable.
class LocalPlayerTest : public qentest::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        g_game = Game();
        FixtureTypes types;
        types.items = {
            FixtureType().flag(ThingAttrCloth, ClothSlot5).flag(ThingAttrExpire),
            FixtureType().flag(ThingAttrCloth, ClothSlot5).flag(ThingAttrClockExpire),
            FixtureType().flag(ThingAttrCloth, ClothSlot5),
            FixtureType().flag(ThingAttrCloth, ClothSlot6).flag(ThingAttrExpire),
            FixtureType().flag(ThingAttrStackable),
        };
        loadTypes(types);
        m_script.emplace();
        m_player = std::make_shared<LocalPlayer>();
        push_luavalue(m_player);
        g_lua.setGlobal("player");
        ASSERT_EQ(m_script->run(RecorderScript), "");
        g_logger.setOnLog([this](Fw::LogLevel, std::string_view message, long long) { m_logged += std::string(message) + "\n"; });
    }
    void TearDown() override
    {
        g_logger.setOnLog(nullptr);
        m_clock.poll();
        m_player.reset();
        m_script.reset();
        g_game = Game();
        GameTest::TearDown();
    }

    // The events since the last call, joined by "; ".
    std::string events()
    {
        const std::string text = m_script->eval("table.concat(log, '; ')");
        m_script->run("log = {}");
        return text;
    }

    qentest::GameClock m_clock;
    std::optional<qentest::GameScript> m_script;
    std::shared_ptr<LocalPlayer> m_player;
    std::string m_logged;
};

struct SetterCase
{
    const char* name;
    std::function<void(LocalPlayer&)> first;
    const char* firstEvent;
    // Changes one value only where the setter takes several.
    std::function<void(LocalPlayer&)> second;
    const char* secondEvent;
};

TEST_F(LocalPlayerTest, EachSetterRaisesItsEventOnceForEachChange)
{
    using P = LocalPlayer;
    const double inf = std::numeric_limits<double>::infinity();
    const SetterCase cases[] = {
        { "experience", [](P& p) { p.setExperience(5000); }, "onExperienceChange(P, 5000, 0)",
          [](P& p) { p.setExperience(7000); }, "onExperienceChange(P, 7000, 5000)" },
        { "level", [](P& p) { p.setLevel(8, 50); }, "onLevelChange(P, 8, 50, 0, 0)",
          [](P& p) { p.setLevel(8, 60); }, "onLevelChange(P, 8, 60, 8, 50)" },
        { "health", [](P& p) { p.setHealth(100, 200); }, "onHealthChange(P, 100, 200, 0, 0)",
          [](P& p) { p.setHealth(100, 250); }, "onHealthChange(P, 100, 250, 100, 200)" },
        { "mana", [](P& p) { p.setMana(30, 40); }, "onManaChange(P, 30, 40, 0, 0)",
          [](P& p) { p.setMana(31, 40); }, "onManaChange(P, 31, 40, 30, 40)" },
        { "mana shield", [](P& p) { p.setManaShield(5, 10); }, "onManaShieldChange(P, 5, 10, 0, 0)",
          [](P& p) { p.setManaShield(5, 12); }, "onManaShieldChange(P, 5, 12, 5, 10)" },
        { "magic level", [](P& p) { p.setMagicLevel(3, 20); }, "onMagicLevelChange(P, 3, 20, 0, 0)",
          [](P& p) { p.setMagicLevel(3, 21); }, "onMagicLevelChange(P, 3, 21, 3, 20)" },
        { "base magic level", [](P& p) { p.setBaseMagicLevel(2); }, "onBaseMagicLevelChange(P, 2, 0)",
          [](P& p) { p.setBaseMagicLevel(4); }, "onBaseMagicLevelChange(P, 4, 2)" },
        { "skill", [](P& p) { p.setSkill(Kvc::Skill::Sword, 10, 40); }, "onSkillChange(P, 2, 10, 40, 0, 0)",
          [](P& p) { p.setSkill(Kvc::Skill::Sword, 10, 41); }, "onSkillChange(P, 2, 10, 41, 10, 40)" },
        { "base skill", [](P& p) { p.setBaseSkill(Kvc::Skill::Transcendence, 12); }, "onBaseSkillChange(P, 16, 12, 0)",
          [](P& p) { p.setBaseSkill(Kvc::Skill::Transcendence, 13); }, "onBaseSkillChange(P, 16, 13, 12)" },
        { "free capacity", [](P& p) { p.setFreeCapacity(400); }, "onFreeCapacityChange(P, 400, 0)",
          [](P& p) { p.setFreeCapacity(4000000000u); }, "onFreeCapacityChange(P, 4000000000, 400)" },
        { "total capacity", [](P& p) { p.setTotalCapacity(500); }, "onTotalCapacityChange(P, 500, 0)",
          [](P& p) { p.setTotalCapacity(510); }, "onTotalCapacityChange(P, 510, 500)" },
        { "base capacity", [](P& p) { p.setBaseCapacity(450); }, "onBaseCapacityChange(P, 450)",
          [](P& p) { p.setBaseCapacity(460); }, "onBaseCapacityChange(P, 460)" },
        { "soul", [](P& p) { p.setSoul(100); }, "onSoulChange(P, 100, 0)",
          [](P& p) { p.setSoul(255); }, "onSoulChange(P, 255, 100)" },
        { "stamina", [](P& p) { p.setStamina(2520); }, "onStaminaChange(P, 2520, 0)",
          [](P& p) { p.setStamina(2519); }, "onStaminaChange(P, 2519, 2520)" },
        { "regeneration", [](P& p) { p.setRegenerationTime(30); }, "onRegenerationChange(P, 30, 0)",
          [](P& p) { p.setRegenerationTime(29); }, "onRegenerationChange(P, 29, 30)" },
        { "offline training", [](P& p) { p.setOfflineTrainingTime(60); }, "onOfflineTrainingChange(P, 60, 0)",
          [](P& p) { p.setOfflineTrainingTime(65535); }, "onOfflineTrainingChange(P, 65535, 60)" },
        { "states", [](P& p) { p.setStates(1); }, "onStatesChange(P, 1, 0)",
          [](P& p) { p.setStates(uint64_t{ 1 } << 40); }, "onStatesChange(P, 1099511627776, 1)" },
        { "premium", [](P& p) { p.setPremium(true); }, "onPremiumChange(P, true)",
          [](P& p) { p.setPremium(false); }, "onPremiumChange(P, false)" },
        { "vocation", [](P& p) { p.setVocation(4); }, "onVocationChange(P, 4, 0)",
          [](P& p) { p.setVocation(14); }, "onVocationChange(P, 14, 4)" },
        { "blessings", [](P& p) { p.setBlessings(3, 1); }, "onBlessingsChange(P, 3, 0, 1)",
          [](P& p) { p.setBlessings(3, 2); }, "onBlessingsChange(P, 3, 3, 2)" },
        { "spells", [](P& p) { p.setSpells({ 1, 2 }); }, "onSpellsChange(P, {1=1 2=2}, {})",
          [](P& p) { p.setSpells({ 2, 1 }); }, "onSpellsChange(P, {1=2 2=1}, {1=1 2=2})" },
        { "flat bonus", [](P& p) { p.setFlatDamageHealing(7); }, "onFlatDamageHealingChange(P, 7)",
          [](P& p) { p.setFlatDamageHealing(8); }, "onFlatDamageHealingChange(P, 8)" },
        { "attack", [](P& p) { p.setAttackInfo(20, 1); }, "onAttackInfoChange(P, 20, 1)",
          [](P& p) { p.setAttackInfo(20, 2); }, "onAttackInfoChange(P, 20, 2)" },
        { "converted damage", [](P& p) { p.setConvertedDamage(0.25, 3); }, "onConvertedDamageChange(P, 0.25, 3)",
          [](P& p) { p.setConvertedDamage(0.25, 4); }, "onConvertedDamageChange(P, 0.25, 4)" },
        { "imbuements", [](P& p) { p.setImbuements(1, 2, 3, 4, 5); }, "onImbuementsChange(P, 1, 2, 3, 4, 5)",
          [](P& p) { p.setImbuements(1, 2, 3, 4, 5.5); }, "onImbuementsChange(P, 1, 2, 3, 4, 5.5)" },
        { "defense", [&](P& p) { p.setDefenseInfo(1, 2, 3, 0.5, inf, 4); }, "onDefenseInfoChange(P, 1, 2, 3, 0.5, inf, 4)",
          [&](P& p) { p.setDefenseInfo(1, 2, 3, 0.5, inf, 5); }, "onDefenseInfoChange(P, 1, 2, 3, 0.5, inf, 5)" },
        { "absorb values", [](P& p) { p.setCombatAbsorbValues({ { 1, 0.5 } }); }, "onCombatAbsorbValuesChange(P, {1=0.5})",
          [](P& p) { p.setCombatAbsorbValues({ { 1, 0.5 }, { 4, 0.125 } }); }, "onCombatAbsorbValuesChange(P, {1=0.5 4=0.125})" },
        { "forge", [](P& p) { p.setForgeBonuses(1, 2, 3); }, "onForgeBonusesChange(P, 1, 2, 3)",
          [](P& p) { p.setForgeBonuses(1, 2.5, 3); }, "onForgeBonusesChange(P, 1, 2.5, 3)" },
        { "experience rate", [](P& p) { p.setExperienceRate(3, 150); }, "onExperienceRateChange(P, 3, 150)",
          [](P& p) { p.setExperienceRate(3, 100); }, "onExperienceRateChange(P, 3, 100)" },
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_player = std::make_shared<LocalPlayer>();
        push_luavalue(m_player);
        g_lua.setGlobal("player");
        ASSERT_EQ(m_script->run(RecorderScript), "");
        c.first(*m_player);
        EXPECT_EQ(events(), c.firstEvent);
        c.first(*m_player);
        EXPECT_EQ(events(), "");
        c.second(*m_player);
        c.second(*m_player);
        EXPECT_EQ(events(), c.secondEvent);
    }
}

TEST_F(LocalPlayerTest, HandlersSeeTheNewValueAndOnlyTheNamedSettersAlwaysRaise)
{
    ASSERT_EQ(m_script->run("player.onHealthChange = function(p) seen = p:getHealth() .. '/' .. p:getMaxHealth() end"), "");
    m_player->setHealth(70, 90);
    EXPECT_EQ(m_script->eval("seen"), "70/90");

    m_player->setSerene(true);
    m_player->setSerene(true);
    m_player->setHarmony(2);
    m_player->setHarmony(2);
    EXPECT_EQ(events(), "onSereneChange(P, true, false); onSereneChange(P, true, true); "
                        "onHarmonyChange(P, 2, 0); onHarmonyChange(P, 2, 2)");
    EXPECT_TRUE(m_player->isSerene());
    EXPECT_EQ(m_player->getHarmony(), 2);

    m_player->takeScreenshot(4);
    m_player->takeScreenshot(4);
    m_player->onMultiOfflineTrainingDialog();
    EXPECT_EQ(events(), "onTakeScreenshot(P, 4); onTakeScreenshot(P, 4); onMultiOfflineTrainingDialog(P)");

    // A failing handler is reported and keeps the value.
    ASSERT_EQ(m_script->run("player.onSoulChange = function() error('boom') end"), "");
    m_player->setSoul(3);
    EXPECT_EQ(m_player->getSoul(), 3);
    m_player->setSoul(3);
    m_clock.poll();
    EXPECT_NE(m_logged.find("boom"), std::string::npos) << m_logged;

    // The boost time is stored without an event.
    m_player->setStoreExpBoostTime(120);
    EXPECT_EQ(m_player->getStoreExpBoostTime(), 120);
    EXPECT_EQ(events(), "");
}

TEST_F(LocalPlayerTest, ANaNIsAlwaysAChange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::function<void()> setters[] = {
        [&] { m_player->setConvertedDamage(nan, 1); },
        [&] { m_player->setImbuements(0, 0, 0, 0, nan); },
        [&] { m_player->setDefenseInfo(0, 0, 0, nan, 0, 0); },
        [&] { m_player->setForgeBonuses(0, nan, 0); },
        [&] { m_player->setCombatAbsorbValues({ { 2, nan } }); },
    };
    for (size_t k = 0; k < std::size(setters); ++k) {
        SCOPED_TRACE(k);
        setters[k]();
        setters[k]();
        EXPECT_EQ(m_script->eval("#log"), "2");
        events();
    }
}

TEST_F(LocalPlayerTest, LevelPercentInHundredths)
{
    m_player->setLevel(10, 5500);
    EXPECT_EQ(events(), "onLevelChange(P, 10, 5500, 0, 0)");
    EXPECT_EQ(m_player->getLevelPercent(), 5500);
    g_game.enableFeature(Kvc::GameLevelPercentU16);
    EXPECT_EQ(m_player->getLevelPercent(), 55);
    m_player->setLevel(10, 5599);
    EXPECT_EQ(m_player->getLevelPercent(), 55);
}

TEST_F(LocalPlayerTest, AbsentRatesAndBalancesCountAsZero)
{
    m_player->setExperienceRate(3, 0);
    m_player->setResourceBalance(Kvc::BOUNTY_POINTS, 0);
    EXPECT_EQ(events(), "");

    m_player->setResourceBalance(Kvc::GOLD_EQUIPPED, 250);
    EXPECT_EQ(m_player->getTotalMoney(), 250u);
    m_player->setResourceBalance(Kvc::BANK_BALANCE, 1000);
    m_player->setResourceBalance(Kvc::BANK_BALANCE, 1000);
    m_player->setResourceBalance(Kvc::FORGE_DUST, 7);
    EXPECT_EQ(events(), "onResourcesBalanceChange(250, 0, 1); onResourcesBalanceChange(1000, 0, 0); "
                        "onResourcesBalanceChange(7, 0, 70)");
    EXPECT_EQ(m_player->getTotalMoney(), 1250u);
    EXPECT_EQ(m_player->getResourceBalance(Kvc::COIN_AUCTION), 0u);

    // Any byte is a balance type; amounts beyond 2^53 stay exact in the
    // engine and reach scripts as the nearest number.
    const uint64_t huge = (uint64_t{ 1 } << 53) + 1;
    m_player->setResourceBalance(static_cast<Kvc::ResourceTypes_t>(200), huge);
    EXPECT_EQ(m_player->getResourceBalance(static_cast<Kvc::ResourceTypes_t>(200)), huge);
    EXPECT_EQ(m_script->eval("player:getResourceBalance(200) == 2^53"), "true");
    EXPECT_EQ(events(), "onResourcesBalanceChange(9.007199254741e+15, 0, 200)");
}

TEST_F(LocalPlayerTest, BadSkillsAndSlotsAreLoggedAndChangeNothing)
{
    m_player->setSkill(Kvc::Skill::Fist, 5, 6);
    m_player->setBaseSkill(Kvc::Skill::Fist, 7);
    events();
    m_player->setSkill(static_cast<Kvc::Skill>(17), 1, 2);
    m_player->setBaseSkill(static_cast<Kvc::Skill>(200), 3);
    m_player->setInventoryItem(static_cast<Kvc::InventorySlot>(16), Item::create(100));
    m_clock.poll(); // log listeners run from the dispatcher
    const size_t first = m_logged.find("invalid skill");
    ASSERT_NE(first, std::string::npos) << m_logged;
    EXPECT_NE(m_logged.find("invalid skill", first + 1), std::string::npos) << m_logged;
    EXPECT_NE(m_logged.find("invalid slot"), std::string::npos) << m_logged;
    EXPECT_EQ(events(), "");
    for (int skill = 0; skill <= 17; ++skill) {
        const auto s = static_cast<Kvc::Skill>(skill);
        const int expected = skill == 0 ? 1 : 0;
        EXPECT_EQ(m_player->getSkillLevel(s), 5 * expected) << skill;
        EXPECT_EQ(m_player->getSkillLevelPercent(s), 6 * expected) << skill;
        EXPECT_EQ(m_player->getSkillBaseLevel(s), 7 * expected) << skill;
    }
    EXPECT_EQ(m_player->getInventoryItem(static_cast<Kvc::InventorySlot>(16)), nullptr);
}

TEST_F(LocalPlayerTest, InventoryChangesPassTheOldItem)
{
    const ItemPtr ring = Item::create(104);
    m_player->setInventoryItem(Kvc::InventorySlotRight, ring);
    m_player->setInventoryItem(Kvc::InventorySlotRight, ring);
    m_player->setInventoryItem(Kvc::InventorySlotRight, nullptr);
    m_player->setInventoryItem(Kvc::InventorySlotRight, nullptr);
    EXPECT_EQ(events(), "onInventoryChange(P, 5, item104, nil); onInventoryChange(P, 5, nil, item104)");

    // A different object of the same kind is a change.
    m_player->setInventoryItem(Kvc::InventorySlotPurse, ring);
    m_player->setInventoryItem(Kvc::InventorySlotPurse, ring->clone());
    EXPECT_EQ(m_script->eval("#log"), "2");
}

TEST_F(LocalPlayerTest, EquippedItemsAndCounts)
{
    const ItemPtr arrows = Item::create(104);
    arrows->setCount(30);
    arrows->setTier(1);
    m_player->setInventoryItem(Kvc::InventorySlotAmmo, arrows);
    const ItemPtr more = Item::create(104);
    more->setCount(5);
    more->setTier(1);
    m_player->setInventoryItem(static_cast<Kvc::InventorySlot>(15), more);
    m_player->setInventoryItem(Kvc::InventorySlotOther, Item::create(0));

    EXPECT_TRUE(m_player->hasEquippedItemId(104, 1));
    EXPECT_FALSE(m_player->hasEquippedItemId(104, 0));
    EXPECT_FALSE(m_player->hasEquippedItemId(0, 0));
    EXPECT_EQ(m_player->getInventoryCount(104, 1), 35u);
    EXPECT_EQ(m_player->getInventoryCount(104, 0), 0u);
    EXPECT_EQ(m_player->getInventoryCount(0, 0), 0u);

    // The server's own counts win over the slots.
    m_player->setInventoryItems({ { { 104, 1 }, 90 }, { { 0, 0 }, 4 }, { { 200, 0 }, 3 } });
    EXPECT_EQ(m_player->getInventoryCount(104, 1), 90u);
    EXPECT_EQ(m_player->getInventoryCount(200, 0), 3u);
    EXPECT_EQ(m_player->getInventoryCount(0, 0), 0u);
    EXPECT_FALSE(m_player->hasEquippedItemId(200, 0));
}

TEST_F(LocalPlayerTest, InventoryCountsCoverOpenContainersUnlessTheServerCounted)
{
    const auto item = [](int id, int count, uint8_t tier) {
        ItemPtr made = Item::create(id);
        made->setCount(count);
        made->setTier(tier);
        return made;
    };
    struct Case
    {
        const char* name;
        LocalPlayer::ItemCounts serverCounts;
        uint16_t id;
        uint8_t tier;
        uint32_t expected;
    };
    // Slots: a stack of 100 (104, tier 0) and a plain 102. Containers: one
    // of 104 tier 0, a plain 102 with a count set, and 104 of tier 2.
    const Case cases[] = {
        { "slot and container add up", {}, 104, 0, 101 },
        { "a plain item counts one wherever it lies", {}, 102, 0, 2 },
        { "tiers are told apart", {}, 104, 2, 1 },
        { "id 0 is nothing, even when the server counted it", { { { 0, 0 }, 4 } }, 0, 0, 0 },
        { "a server count of 0 is the answer", { { { 104, 0 }, 0 } }, 104, 0, 0 },
        { "a server count of another tier is not", { { { 104, 1 }, 50 } }, 104, 0, 101 },
        { "a server count of the asked tier is", { { { 104, 2 }, 50 } }, 104, 2, 50 },
        { "an id nobody holds", {}, 200, 0, 0 },
    };
    m_player->setInventoryItem(Kvc::InventorySlotAmmo, item(104, 100, 0));
    m_player->setInventoryItem(Kvc::InventorySlotLeft, item(102, 1, 0));
    g_game.processOpenContainer(0, Item::create(102), "bag", 20, false, { item(104, 1, 0), item(102, 7, 0) }, true, false,
                                2, 0);
    g_game.processOpenContainer(3, Item::create(102), "box", 20, false, { item(104, 1, 2) }, true, false, 1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_player->setInventoryItems(c.serverCounts);
        EXPECT_EQ(m_player->getInventoryCount(c.id, c.tier), c.expected);
    }

    // A closed container counts no more.
    m_player->setInventoryItems({});
    g_game.processCloseContainer(3);
    EXPECT_EQ(m_player->getInventoryCount(104, 2), 0u);
}

TEST_F(LocalPlayerTest, ItemsWornWhereTheyBelongRunTheirClock)
{
    struct Case
    {
        int id;
        Kvc::InventorySlot slot;
        bool clockFeature;
        uint32_t seconds;
        bool runningBefore;
        bool runningAfter;
    };
    const Case cases[] = {
        { 100, Kvc::InventorySlotRight, true, 60, false, true },  // expires
        { 101, Kvc::InventorySlotRight, true, 60, false, true },  // clock-expires
        { 102, Kvc::InventorySlotRight, true, 60, true, false },  // no expiry: stopped
        { 100, Kvc::InventorySlotLeft, true, 60, false, false },  // not its slot
        { 103, Kvc::InventorySlotLeft, true, 60, false, true },
        { 100, Kvc::InventorySlotRight, false, 60, false, false }, // no clock feature
        { 102, Kvc::InventorySlotRight, false, 60, true, true },
        { 102, Kvc::InventorySlotRight, true, 0, true, true },    // nothing left to count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " in " << int(c.slot));
        g_game.setFeature(Kvc::GameThingClock, c.clockFeature);
        const ItemPtr item = Item::create(c.id);
        item->setDurationTime(c.seconds);
        item->setDurationRunning(c.runningBefore);
        m_player->setInventoryItem(c.slot, item);
        EXPECT_EQ(item->isDurationRunning(), c.runningAfter);
        m_player->setInventoryItem(c.slot, nullptr);
    }
}

TEST_F(LocalPlayerTest, DeathStopsThePreWalkAndLocksWalking)
{
    m_player->setHealth(10, 100);
    EXPECT_FALSE(m_player->isWalkLocked());

    // Only the creature's health percent counts, not the health itself.
    m_player->setHealthPercent(0);
    m_player->walk(Position(100, 100, 7), Position(101, 100, 7));
    m_player->queuePreWalk(Position(100, 100, 7));
    m_player->setHealth(10, 100);
    EXPECT_TRUE(m_player->isWalking()) << "no change, no rule";
    m_player->setHealth(0, 100);
    EXPECT_FALSE(m_player->isWalking());
    EXPECT_TRUE(m_player->isWalkLocked());
    m_clock.advance(249);
    EXPECT_TRUE(m_player->isWalkLocked());
    m_clock.advance(1);
    EXPECT_FALSE(m_player->isWalkLocked());

    // A server walk goes on; a longer lock is kept.
    m_player->clearPreWalks();
    m_player->walk(Position(100, 100, 7), Position(101, 100, 7));
    m_player->lockWalk(1000);
    const int64_t lockedUntil = m_player->getWalkLockExpiration();
    m_player->setHealth(0, 90);
    EXPECT_TRUE(m_player->isWalking());
    EXPECT_EQ(m_player->getWalkLockExpiration(), lockedUntil);

    m_player->setHealthPercent(1);
    m_player->unlockWalk();
    m_player->setHealth(1, 90);
    EXPECT_FALSE(m_player->isWalkLocked());
}

TEST_F(LocalPlayerTest, ScriptsReadTheSheetAndSetTheBoundValues)
{
    ASSERT_EQ(m_script->run("player:setHealth(150, 300)\n"
                            "player:setSkill(4, 70, 12)\n"
                            "player:setExperience(2^40)\n"
                            "player:setLevel(44, 80)\n"
                            "player:setFreeCapacity(123)\n"
                            "player:setTotalCapacity(456)\n"
                            "player:setMana(1, 2)\n"
                            "player:setManaShield(3, 4)\n"
                            "player:setMagicLevel(5, 6)\n"
                            "player:setSoul(7)\n"
                            "player:setStamina(8)\n"
                            "player:setStates(32 + 1)\n"
                            "local arrows = Item.create(104) arrows:setCount(3) player:setInventoryItem(1, arrows)\n"
                            "player:setResourceBalance(0, 10)\n"
                            "player:setKnown(true)"),
              "");
    m_player->setVocation(13);
    m_player->setBaseSkill(Kvc::Skill::Distance, 66);
    m_player->setBaseCapacity(99);
    m_player->setPremium(true);
    m_player->setBlessings(31, 0);
    const std::pair<const char*, const char*> reads[] = {
        { "player:getHealth() .. ' ' .. player:getMaxHealth()", "150 300" },
        { "player:getSkillLevel(4) .. ' ' .. player:getSkillLevelPercent(4) .. ' ' .. player:getSkillBaseLevel(4)", "70 12 66" },
        { "player:getSkillLevel(17)", "0" },
        { "player:getExperience() == 2^40", "true" },
        { "player:getLevel() .. ' ' .. player:getLevelPercent()", "44 80" },
        { "player:getFreeCapacity() .. ' ' .. player:getTotalCapacity() .. ' ' .. player:getBaseCapacity()", "123 456 99" },
        { "player:getMana() .. player:getMaxMana() .. player:getManaShield() .. player:getMaxManaShield()", "1234" },
        { "player:getMagicLevel() .. player:getMagicLevelPercent() .. player:getSoul() .. player:getStamina()", "5678" },
        { "player:getStates()", "33" },
        { "player:getInventoryItem(1):getId()", "104" },
        { "player:getInventoryItem(16)", "nil" },
        { "player:hasEquippedItemId(104, 0)", "true" },
        { "player:getInventoryCount(104, 0)", "3" },
        { "player:getTotalMoney() .. ' ' .. player:getResourceBalance(0)", "10 10" },
        { "player:isKnown()", "true" },
        { "player:isPremium()", "true" },
        { "player:isSerene()", "false" },
        { "player:isSupplyStashAvailable()", "false" },
        { "player:getVocation()", "13" },
        { "player:getBlessings()", "31" },
        { "player:isLocalPlayer()", "true" },
        // Engine-only setters have no script name; "setVocation" is the creature's byte, not the player's.
        { "player.setSerene == nil and player.takeScreenshot == nil", "true" },
        { "(function() player:setVocation(2) return player:getVocation() end)()", "13" },
    };
    for (const auto& [expression, expected] : reads)
        EXPECT_EQ(m_script->eval(expression), expected) << expression;
    EXPECT_TRUE(m_player->isMage());
    EXPECT_FALSE(m_player->isMonk());
}

TEST_F(LocalPlayerTest, MagesAndMonksByThePlayersVocation)
{
    const std::tuple<int, bool, bool> cases[] = {
        { 0, false, false }, { 1, false, false }, { 2, false, false }, { 3, true, false },   { 4, true, false },
        { 5, false, true },  { 6, false, false }, { 12, false, false }, { 13, true, false }, { 14, true, false },
        { 15, false, true }, { 16, false, false }, { 255, false, false },
    };
    for (const auto& [vocation, mage, monk] : cases) {
        m_player->setVocation(static_cast<uint8_t>(vocation));
        EXPECT_EQ(m_player->isMage(), mage) << vocation;
        EXPECT_EQ(m_player->isMonk(), monk) << vocation;
    }
}

} // namespace
