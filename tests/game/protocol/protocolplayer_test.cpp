#include "game/kit/protocolcasetables.h"
#include "game/kit/servermessagebuilder.h"
#include "game/protocol/readerstest.h"

#include "game/creatures/creature.h"
#include "game/objects/item.h"
#include "net/gamefeature.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace qentest {
namespace {

using Bytes = ServerMessageBuilder;

// How the reading of a case's message ends.
enum class End {
    // The handler stops at the end of its layout; the marker after it is read.
    Reads,
    // The handler drops the rest: the marker is never read.
    DropsRest,
    // The layout runs past the message: the read error ends it.
    Unreadable,
};

struct PlayerCase
{
    std::string name;
    uint16_t clientVersion;
    std::vector<Kvc::GameFeature> features;
    std::string message;
    // g_game hooks and the local player's events, in the order raised.
    std::string events;
    End end{ End::Reads };
    // The warning and error lines logged.
    std::vector<std::string> lines{};
    // Runs once the game is online, before the message.
    std::function<void()> before{};
    std::function<void(const LocalPlayer&)> verify{};
};

// A message read after each case's message shows where its handler stopped.
const std::string Marker = Bytes().u8(0xA6).u32(7).bytes();
const std::string MarkerHook = "onMultiUseCooldown 7";
const char* const UnreadableLine = "ProtocolGame parse message exception";

std::string dbl(double value) { return Bytes().fixedDouble(value).bytes(); }
std::string zeros(size_t count) { return std::string(count, '\0'); }

// The parts that are not empty, as the hook log joins them.
std::string join(const std::vector<std::string>& parts)
{
    std::string joined;
    for (const std::string& part : parts) {
        if (!part.empty())
            joined += (joined.empty() ? "" : "; ") + part;
    }
    return joined;
}

// Every value of the sheet the data message writes, in one line.
std::string sheetOf(const LocalPlayer& p)
{
    return "health " + std::to_string(p.getHealth()) + "/" + std::to_string(p.getMaxHealth()) + " mana " +
           std::to_string(p.getMana()) + "/" + std::to_string(p.getMaxMana()) + " shield " + std::to_string(p.getManaShield()) +
           "/" + std::to_string(p.getMaxManaShield()) + " capacity " + std::to_string(p.getFreeCapacity()) + "/" +
           std::to_string(p.getTotalCapacity()) + " experience " + std::to_string(p.getExperience()) + " level " +
           std::to_string(p.getLevel()) + " magic " + std::to_string(p.getMagicLevel()) + "/" +
           std::to_string(p.getMagicLevelPercent()) + "/" + std::to_string(p.getBaseMagicLevel()) + " soul " +
           std::to_string(p.getSoul()) + " stamina " + std::to_string(p.getStamina()) + " speed " +
           std::to_string(p.getBaseSpeed()) + " regeneration " + std::to_string(p.getRegenerationTime()) + " training " +
           std::to_string(p.getOfflineTrainingTime()) + " boost " + std::to_string(p.getStoreExpBoostTime());
}

std::function<void(const LocalPlayer&)> sheetIs(const std::string& expected)
{
    return [expected](const LocalPlayer& p) { EXPECT_EQ(sheetOf(p), expected); };
}

// The events of a fresh player's skill set to level, percent and base.
std::string skillEvents(int skill, int level, int percent, int base)
{
    const std::string s = std::to_string(skill);
    return "onSkillChange " + s + " " + std::to_string(level) + " " + std::to_string(percent) + " 0 0; onBaseSkillChange " + s +
           " " + std::to_string(base) + " 0";
}

const std::vector<Kvc::GameFeature> Features1525 = {
    Kvc::GameDoubleHealth,      Kvc::GameDoubleFreeCapacity,   Kvc::GameTotalCapacity,     Kvc::GameDoubleExperience,
    Kvc::GameLevelU16,          Kvc::GameLevelPercentU16,      Kvc::GameExperienceBonus,   Kvc::GameSoul,
    Kvc::GamePlayerStamina,     Kvc::GameSkillsBase,           Kvc::GamePlayerRegenerationTime,
    Kvc::GameOfflineTrainingTime, Kvc::GameDoubleSkills,       Kvc::GameBaseSkillU16,      Kvc::GameConcotions,
    Kvc::GameCharacterSkillStats, Kvc::GameVocationMonk,
};

std::string playerData772()
{
    return Bytes().u8(0xA0).u16(150).u16(200).u16(1500).u32(12345).u16(8).u8(40).u16(30).u16(60).u8(3).u8(25).u8(100).bytes();
}

std::string playerData1525Head()
{
    return Bytes().u8(0xA0).u32(1000).u32(1200).u32(250000).u64(5000000000).u16(300).u16(4567).u16(100).u16(50).u16(150)
        .u16(120).u32(900).u32(1000).u8(200).u16(2520).u16(440).u16(10).u16(600).u16(30).bytes();
}

std::string playerData1525() { return playerData1525Head() + Bytes().u8(0).u32(40).u32(80).bytes(); }

const std::string Rates1525 = "onExperienceRateChange 0 100; onExperienceRateChange 2 50; onExperienceRateChange 3 150; "
                              "onExperienceRateChange 4 120";

std::string skills772()
{
    Bytes bytes;
    bytes.u8(0xA1);
    for (int skill = 0; skill < 7; ++skill)
        bytes.u8(static_cast<uint8_t>(10 + skill)).u8(static_cast<uint8_t>(20 + skill));
    return bytes.bytes();
}

std::string skills772Events()
{
    std::vector<std::string> events;
    for (int skill = 0; skill < 7; ++skill)
        events.push_back(skillEvents(skill, 10 + skill, 20 + skill, 10 + skill));
    return join(events);
}

// Magic level and the seven skills of 1525: percents in hundredths.
std::string skills1525Head(int skills = 7)
{
    Bytes bytes;
    bytes.u8(0xA1).u16(50).u16(45).u16(0).u16(3099);
    for (int skill = 0; skill < skills; ++skill)
        bytes.u16(static_cast<uint16_t>(60 + skill)).u16(static_cast<uint16_t>(50 + skill)).u16(0)
            .u16(static_cast<uint16_t>(1000 * skill + 99));
    return bytes.bytes();
}

std::string skills1525HeadEvents(int skills = 7)
{
    std::vector<std::string> events{ "onMagicLevelChange 50 30 0 0", "onBaseMagicLevelChange 45 0" };
    for (int skill = 0; skill < skills; ++skill)
        events.push_back(skillEvents(skill, 60 + skill, 10 * skill, 50 + skill));
    return join(events);
}

// The character statistics up to the absorb list.
std::string characterStatsHead()
{
    return Bytes().u32(600000).u32(550000).u16(12).u16(80).u8(1).raw(dbl(0.25)).u8(2).raw(dbl(1.5)).raw(dbl(2.5)).raw(dbl(10))
        .raw(dbl(50)).raw(dbl(0.5)).u16(30).u16(20).u16(5).raw(dbl(3.25)).raw(dbl(1.75)).u16(7).bytes();
}

const std::string CharacterStatsHeadEvents =
    "onBaseCapacityChange 5500; onTotalCapacityChange 6000 0; onFlatDamageHealingChange 12; onAttackInfoChange 80 1; "
    "onConvertedDamageChange 0.25 2; onImbuementsChange 1.5 2.5 10 50 0.5; onDefenseInfoChange 30 20 5 3.25 1.75 7";

std::string skills1525()
{
    return skills1525Head() + Bytes().u8(0).raw(characterStatsHead()).u8(2).u8(0).raw(dbl(10.5)).u8(3).raw(dbl(-5))
                                  .raw(dbl(1)).raw(dbl(2)).raw(dbl(3)).bytes();
}

// The skills of 1281 and later with every value 0.
std::string zeroSkills1281() { return zeros(8) + zeros(7 * 5); }

// Player data of the given version without features, with its fields 0.
std::string zeroDataTail(uint16_t version)
{
    std::string tail = zeros(4); // mana, max mana
    if (version <= 1280)
        tail += zeros(2);
    if (version >= 1097)
        tail += zeros(3);
    if (version >= 1281)
        tail += zeros(4);
    return tail;
}

std::vector<PlayerCase> playerDataCases()
{
    using namespace Kvc;
    const std::string head = zeros(4 + 2); // health, max health, free capacity
    const std::string experienceAndLevel = zeros(4 + 1 + 1);
    return {
        { "Golden772", 772, { GameSoul, GameLevelU16 }, playerData772(),
          "onMagicLevelChange 3 25 0 0; onBaseMagicLevelChange 3 0; onHealthChange 150 200 0 0; onFreeCapacityChange 1500 0; "
          "onExperienceChange 12345 0; onLevelChange 8 40 0 0; onManaChange 30 60 0 0; onSoulChange 100 0",
          End::Reads, {}, {},
          sheetIs("health 150/200 mana 30/60 shield 0/0 capacity 1500/0 experience 12345 level 8 magic 3/25/3 soul 100 "
                  "stamina 0 speed 0 regeneration 0 training 0 boost 0") },
        { "Golden1525", 1525, Features1525, playerData1525(),
          Rates1525 + "; onHealthChange 1000 1200 0 0; onFreeCapacityChange 2500 0; onExperienceChange 5000000000 0; "
                      "onLevelChange 300 4567 0 0; onManaChange 900 1000 0 0; onManaShieldChange 40 80 0 0; "
                      "onStaminaChange 2520 0; onSoulChange 200 0; onBaseSpeedChange 440 0; onRegenerationChange 10 0; "
                      "onOfflineTrainingChange 600 0",
          End::Reads, {}, {},
          sheetIs("health 1000/1200 mana 900/1000 shield 40/80 capacity 2500/0 experience 5000000000 level 300 magic 0/0/0 "
                  "soul 200 stamina 2520 speed 440 regeneration 10 training 600 boost 30") },
        { "FreeCapacityAsReadAt772", 772, {}, "\xA0" + zeros(4) + Bytes().u16(1500).bytes() + experienceAndLevel + zeroDataTail(772),
          "onFreeCapacityChange 1500 0" },
        { "FreeCapacityInHundredthsAt773", 773, {},
          "\xA0" + zeros(4) + Bytes().u16(1500).bytes() + experienceAndLevel + zeroDataTail(773), "onFreeCapacityChange 15 0" },
        { "TotalCapacityDividedUpTo1280", 1280, { GameTotalCapacity },
          "\xA0" + head + Bytes().u32(123456).bytes() + experienceAndLevel + zeroDataTail(1280), "onTotalCapacityChange 1234 0" },
        { "NoTotalCapacityFrom1281SetsZero", 1281, { GameTotalCapacity },
          "\xA0" + head + experienceAndLevel + zeros(4 + 3) + Bytes().u16(40).u16(80).bytes(),
          "onTotalCapacityChange 0 500; onManaShieldChange 40 80 0 0", End::Reads, {},
          [] { g_game.getLocalPlayer()->setTotalCapacity(500); } },
        { "BonusFactorAt1096", 1096, { GameExperienceBonus },
          "\xA0" + head + experienceAndLevel + dbl(1.5) + zeroDataTail(1096), "onExperienceRateChange 0 150" },
        { "FiveRatesAt1097", 1097, { GameExperienceBonus },
          "\xA0" + head + experienceAndLevel + Bytes().u16(101).u16(102).u16(103).u16(104).u16(105).bytes() + zeroDataTail(1097),
          "onExperienceRateChange 0 101; onExperienceRateChange 1 102; onExperienceRateChange 2 103; "
          "onExperienceRateChange 3 104; onExperienceRateChange 4 105" },
        { "FiveRatesAt1280", 1280, { GameExperienceBonus },
          "\xA0" + head + experienceAndLevel + Bytes().u16(101).u16(102).u16(103).u16(104).u16(105).bytes() + zeroDataTail(1280),
          "onExperienceRateChange 0 101; onExperienceRateChange 1 102; onExperienceRateChange 2 103; "
          "onExperienceRateChange 3 104; onExperienceRateChange 4 105" },
        { "FourRatesWithoutVoucherAt1281", 1281, { GameExperienceBonus },
          "\xA0" + head + experienceAndLevel + Bytes().u16(101).u16(103).u16(104).u16(105).bytes() + zeroDataTail(1281),
          "onExperienceRateChange 0 101; onExperienceRateChange 2 103; onExperienceRateChange 3 104; "
          "onExperienceRateChange 4 105" },
        { "CutShortKeepsWhatWasAppliedAtOnce", 1525, Features1525, playerData1525Head(), Rates1525, End::Unreadable, {}, {},
          sheetIs("health 0/0 mana 0/0 shield 0/0 capacity 0/0 experience 0 level 0 magic 0/0/0 soul 0 stamina 0 speed 0 "
                  "regeneration 0 training 0 boost 30") },
    };
}

std::vector<PlayerCase> skillCases()
{
    using namespace Kvc;
    const std::string classic1100 = zeros(7 * 2);
    const std::string forgeHead = "\xA1" + zeroSkills1281();
    const std::string forgeSkills = Bytes().u16(1).u16(2).u16(3).u16(4).u16(5).u16(6).bytes();
    const std::string forgeEvents = skillEvents(13, 1, 0, 2) + "; " + skillEvents(14, 3, 0, 4) + "; " + skillEvents(15, 5, 0, 6);
    return {
        { "Golden772", 772, { GameSoul, GameLevelU16 }, skills772(), skills772Events() },
        { "Golden1525", 1525, Features1525, skills1525(),
          skills1525HeadEvents() + "; " + CharacterStatsHeadEvents +
              "; onCombatAbsorbValuesChange {[0]=10.5,[3]=-5}; onForgeBonusesChange 1 2 3" },
        { "PercentsInHundredthsFrom1281", 1281, {},
          Bytes().u8(0xA1).u16(4).u16(3).u16(0).u16(5099).u8(7).u16(0).u16(5099).bytes() + zeros(6 * 5),
          "onMagicLevelChange 4 50 0 0; onBaseMagicLevelChange 3 0; " + skillEvents(0, 7, 50, 7) },
        { "ThreeForgeSkillsAt1331AndTheirCapacityAsRead", 1331, { GameForgeSkillStats },
          forgeHead + forgeSkills + Bytes().u32(777).u32(9).bytes(), forgeEvents + "; onTotalCapacityChange 777 0" },
        { "FourForgeSkillsAt1332", 1332, { GameForgeSkillStats },
          forgeHead + forgeSkills + Bytes().u16(7).u16(8).u32(777).u32(9).bytes(),
          forgeEvents + "; " + skillEvents(16, 7, 0, 8) + "; onTotalCapacityChange 777 0" },
        { "AdditionalSkillsWithoutLeechAmounts", 1100, { GameAdditionalSkills },
          "\xA1" + classic1100 + Bytes().u16(1).u16(2).u16(3).u16(4).u16(5).u16(6).u16(7).u16(8).bytes(),
          skillEvents(7, 1, 0, 2) + "; " + skillEvents(8, 3, 0, 4) + "; " + skillEvents(9, 5, 0, 6) + "; " +
              skillEvents(11, 7, 0, 8) },
        { "AdditionalSkillsWithLeechAmounts", 1100, { GameAdditionalSkills, GameLeechAmount },
          "\xA1" + classic1100 + Bytes().u16(1).u16(2).u16(3).u16(4).u16(5).u16(6).u16(7).u16(8).u16(9).u16(10).u16(11).u16(12).bytes(),
          skillEvents(7, 1, 0, 2) + "; " + skillEvents(8, 3, 0, 4) + "; " + skillEvents(9, 5, 0, 6) + "; " +
              skillEvents(10, 7, 0, 8) + "; " + skillEvents(11, 9, 0, 10) + "; " + skillEvents(12, 11, 0, 12) },
        { "AnAbsorbElementTwiceKeepsTheLaterPercent", 1281, { GameCharacterSkillStats },
          "\xA1" + zeroSkills1281() + zeros(4 + 4 + 2 + 2 + 1) + dbl(0) + zeros(1) + dbl(0) + dbl(0) + dbl(0) + dbl(0) + dbl(0) +
              zeros(4) + dbl(0) + dbl(0) + zeros(2) + Bytes().u8(2).u8(1).raw(dbl(5)).u8(1).raw(dbl(7.5)).bytes() + dbl(0) +
              dbl(0) + dbl(0),
          "onCombatAbsorbValuesChange {[1]=7.5}" },
        { "CutInsideASkillKeepsTheWholeOnes", 1525, Features1525, skills1525Head(3) + Bytes().u16(63).u16(53).bytes(),
          skills1525HeadEvents(3), End::Unreadable },
        { "AbsorbCountBeyondTheBytesLeft", 1525, Features1525,
          skills1525Head() + Bytes().u8(0).raw(characterStatsHead()).u8(2).u8(0).raw(dbl(10.5)).bytes(),
          skills1525HeadEvents() + "; " + CharacterStatsHeadEvents, End::Unreadable },
    };
}

std::function<void()> attackEve()
{
    return [] {
        const CreaturePtr eve = Creature::create();
        eve->setCreatureId(9);
        eve->setName("Eve");
        eve->setPosition(Position(100, 100, 7));
        eve->onAppear();
        g_game.attack(eve);
        ASSERT_EQ(g_game.getActionSequence(), 9u);
    };
}

std::function<void()> modesAre(Kvc::FightModes fight, Kvc::ChaseModes chase, bool safe, Kvc::PVPModes pvp)
{
    return [=] { g_game.processPlayerModes(fight, chase, safe, pvp); };
}

std::function<void(const LocalPlayer&)> stashIs(bool available)
{
    return [available](const LocalPlayer& p) { EXPECT_EQ(p.isSupplyStashAvailable(), available); };
}

std::vector<PlayerCase> stateCases()
{
    using namespace Kvc;
    std::string manyGoods = Bytes().u8(0x7B).u16(300).bytes();
    std::vector<std::string> manyGoodsShown;
    for (int i = 1; i <= 300; ++i) {
        manyGoods += Bytes().u16(101).u8(static_cast<uint8_t>(i % 200)).bytes();
        manyGoodsShown.push_back("[" + std::to_string(i) + "]={[1]=item101x0,[2]=" + std::to_string(i % 200) + "}");
    }
    std::string manyGoodsTable;
    for (const std::string& entry : manyGoodsShown)
        manyGoodsTable += (manyGoodsTable.empty() ? "" : ",") + entry;
    auto balances = [](uint64_t bank, uint64_t gold) {
        return [=] {
            if (bank)
                g_game.getLocalPlayer()->setResourceBalance(BANK_BALANCE, bank);
            if (gold)
                g_game.getLocalPlayer()->setResourceBalance(GOLD_EQUIPPED, gold);
        };
    };
    return {
        { "StatesOneByteUpTo1280", 1280, {}, "\xA2\x05", "onStatesChange 5 0" },
        { "StatesTwoBytesWithPlayerStateU16", 1280, { GamePlayerStateU16 }, Bytes().u8(0xA2).u16(0x1234).bytes(),
          "onStatesChange 4660 0" },
        { "StatesFourBytesFrom1281", 1281, { GamePlayerStateU16 }, Bytes().u8(0xA2).u32(0x12345678).bytes(),
          "onStatesChange 305419896 0" },
        { "StatesCounterFrom1281", 1281, { GamePlayerStateCounter }, Bytes().u8(0xA2).u32(16).u8(9).bytes(),
          "onStatesChange 16 0" },
        { "StatesEightBytesAndCounterFrom1405", 1405, { GamePlayerStateCounter },
          Bytes().u8(0xA2).u64((uint64_t{ 1 } << 40) + 1).u8(9).bytes(), "onStatesChange 1099511627777 0" },

        { "ClearTargetOfTheCurrentSequence", 1000, { GameAttackSeq }, Bytes().u8(0xA3).u32(9).bytes(),
          "onAttackingCreatureChange nil Eve", End::Reads, {}, attackEve() },
        { "ClearTargetOfAnotherSequenceKeepsTheAttack", 1000, { GameAttackSeq }, Bytes().u8(0xA3).u32(5).bytes(), "", End::Reads,
          {}, attackEve() },
        { "ClearTargetOfSequenceZero", 1000, { GameAttackSeq }, Bytes().u8(0xA3).u32(0).bytes(),
          "onAttackingCreatureChange nil Eve", End::Reads, {}, attackEve() },
        { "ClearTargetWithoutSequences", 1000, {}, "\xA3", "onAttackingCreatureChange nil Eve", End::Reads, {}, attackEve() },

        { "ModesWithoutFightModeKeepTheFightMode", 1400, { GameTacticsWithoutFightMode }, Bytes().u8(0xA7).u8(0).u8(1).u8(3).bytes(),
          "onFightModeChange 1; onChaseModeChange 0; onSafeFightChange true; onPVPModeChange 3", End::Reads, {},
          modesAre(FightOffensive, ChaseOpponent, false, PVPWhiteDove) },
        { "ModesWithPvpMode", 1000, { GamePVPMode }, Bytes().u8(0xA7).u8(3).u8(1).u8(0).u8(2).bytes(),
          "onFightModeChange 3; onChaseModeChange 1; onSafeFightChange false; onPVPModeChange 2" },
        { "UnchangedModesStillRaiseAllFour", 1000, {}, Bytes().u8(0xA7).u8(2).u8(1).u8(0).bytes(),
          "onFightModeChange 2; onChaseModeChange 1; onSafeFightChange false; onPVPModeChange 0", End::Reads, {},
          modesAre(FightBalanced, ChaseOpponent, false, PVPWhiteDove) },

        { "BasicDataWithExpirationPreyAndTwoByteSpells", 1100, { GamePremiumExpiration, GamePrey, GameUshortSpell },
          Bytes().u8(0x9F).u8(1).u32(999).u8(4).u8(1).u16(2).u16(300).u16(301).bytes(),
          "onPremiumChange true; onVocationChange 4 0; onSpellsChange {[1]=300,[2]=301} {}" },
        { "BasicDataWithOneByteSpells", 1100, {}, Bytes().u8(0x9F).u8(0).u8(2).u16(3).u8(1).u8(2).u8(3).bytes(),
          "onVocationChange 2 0; onSpellsChange {[1]=1,[2]=2,[3]=3} {}" },
        { "BasicDataFrom1281EndsWithADroppedByte", 1281, { GameUshortSpell },
          Bytes().u8(0x9F).u8(1).u8(5).u16(1).u16(7).u8(0).bytes(),
          "onPremiumChange true; onVocationChange 5 0; onSpellsChange {[1]=7} {}" },
        { "SpellCountBeyondTheBytesLeft", 1100, {}, Bytes().u8(0x9F).u8(1).u8(4).u16(65535).u8(1).u8(2).bytes(), "",
          End::Unreadable },

        { "GoodsWith64BitMoney", 1280, { GameDoublePlayerGoodsMoney },
          Bytes().u8(0x7B).u64(5000000000).u8(1).u16(101).u8(3).bytes(), "onPlayerGoods 5000000000 {[1]={[1]=item101x0,[2]=3}}" },
        { "GoodsWithTwoByteAmounts", 1280, { GameDoubleShopSellAmount },
          Bytes().u8(0x7B).u32(100).u8(2).u16(101).u16(500).u16(100).u16(1).bytes(),
          "onPlayerGoods 100 {[1]={[1]=item101x0,[2]=500},[2]={[1]=item100x1,[2]=1}}" },
        { "GoodsMoneyFrom1281IsBankPlusCarried", 1281, {}, Bytes().u8(0x7B).u8(0).bytes(), "onPlayerGoods 1250 {}", End::Reads, {},
          balances(1000, 250) },
        { "GoodsMoneyFrom1281WithoutCarriedGold", 1281, {}, Bytes().u8(0x7B).u8(0).bytes(), "onPlayerGoods 1000 {}", End::Reads, {},
          balances(1000, 0) },
        { "GoodsCountOf300In16BitsFrom1334", 1334, {}, manyGoods, "onPlayerGoods 0 {" + manyGoodsTable + "}" },
        { "GoodsCountBeyondTheBytesLeft", 1280, {}, Bytes().u8(0x7B).u32(100).u8(255).u16(101).u8(1).bytes(), "",
          End::Unreadable },

        { "SpecialContainerOneByteAtProtocol1219", 1219, {}, "\x2A\x01", "", End::Reads, {}, {}, stashIs(true) },
        { "SpecialContainerTwoBytesFromProtocol1220", 1220, {}, Bytes().u8(0x2A).u8(1).u8(0).bytes(), "", End::Reads, {}, {}, stashIs(true) },
        { "SpecialContainerFlagZeroClears", 1220, {}, Bytes().u8(0x2A).u8(0).u8(0).bytes(), "", End::Reads, {},
          [] { g_game.getLocalPlayer()->setSupplyStashAvailable(true); }, stashIs(false) },
        { "DeleteInventoryEmptiesTheSlot", 1000, {}, "\x79\x01", "onInventoryChange 1 nil item101x0", End::Reads, {},
          [] { g_game.getLocalPlayer()->setInventoryItem(InventorySlotHead, Item::create(101)); } },
    };
}

std::vector<PlayerCase> cooldownCases()
{
    using namespace Kvc;
    return {
        { "SpellCooldownOneByteId", 1000, {}, Bytes().u8(0xA4).u8(5).u32(1500).bytes(), "onSpellCooldown 5 1500" },
        { "SpellCooldownTwoByteId", 1000, { GameUshortSpell }, Bytes().u8(0xA4).u16(300).u32(1500).bytes(),
          "onSpellCooldown 300 1500" },
        { "SpellGroupCooldown", 1000, {}, Bytes().u8(0xA5).u8(2).u32(2000).bytes(), "onSpellGroupCooldown 2 2000" },
        { "MultiUseCooldown", 1000, {}, Bytes().u8(0xA6).u32(1000).bytes(), "onMultiUseCooldown 1000" },
        { "RestingAreaState", 1000, {}, Bytes().u8(0xA9).u8(1).u8(0).string("Resting").bytes(), "onRestingAreaState 1 0 Resting" },
        { "PassiveCooldown", 1400, {}, Bytes().u8(0x5E).u8(9).u8(0).u32(10).u32(20).u8(1).bytes(), "onPassiveData 10 20 true" },
        { "PassiveKindOneReadsTwoBytes", 1400, {}, Bytes().u8(0x5E).u8(9).u8(1).u8(4).u8(5).bytes(), "" },
        { "PassiveUnknownKindDropsTheRest", 1400, {}, Bytes().u8(0x5E).u8(9).u8(2).u8(4).bytes(), "", End::DropsRest,
          { "ProtocolGame::parsePassiveCooldown: unknown kind 2" } },
        { "MonkHarmony", 1500, {}, Bytes().u8(0xC1).u8(0).u8(3).bytes(), "onHarmonyChange 3 0" },
        { "MonkSerene", 1500, {}, "\xC1\x01\x01", "onSereneChange true false" },
        // Their ids go to the debug log only, which the logger drops.
        { "MonkVirtuesAreReadAndNotStored", 1500, {}, Bytes().u8(0xC1).u8(2).u8(2).u16(7).u16(9).bytes(), "" },
        { "MonkVirtueCountBeyondTheBytesLeft", 1500, {}, Bytes().u8(0xC1).u8(2).u8(200).u16(7).bytes(), "", End::Unreadable },
        { "MonkUnknownKindDropsTheRest", 1500, {}, Bytes().u8(0xC1).u8(9).u8(1).bytes(), "", End::DropsRest,
          { "ProtocolGame::parseMonkData: unknown kind 9" } },
    };
}

const char* const PlayerEvents[] = {
    "onHealthChange", "onFreeCapacityChange", "onTotalCapacityChange", "onBaseCapacityChange", "onExperienceChange",
    "onLevelChange", "onExperienceRateChange", "onManaChange", "onManaShieldChange", "onMagicLevelChange",
    "onBaseMagicLevelChange", "onSoulChange", "onStaminaChange", "onBaseSpeedChange", "onRegenerationChange",
    "onOfflineTrainingChange", "onSkillChange", "onBaseSkillChange", "onFlatDamageHealingChange", "onAttackInfoChange",
    "onConvertedDamageChange", "onImbuementsChange", "onDefenseInfoChange", "onCombatAbsorbValuesChange",
    "onForgeBonusesChange", "onStatesChange", "onPremiumChange", "onVocationChange", "onSpellsChange", "onHarmonyChange",
    "onSereneChange", "onInventoryChange",
};

// A logged-in session whose hook log holds g_game's hooks and the local
// player's events.
class PlayerMessageTest : public ReadersTest, public ::testing::WithParamInterface<PlayerCase>
{
protected:
    void SetUp() override
    {
        ReadersTest::SetUp();
        // The first message of a connection may carry a leading byte.
        m_game->receive("");
        showKeysAndThings();
        ASSERT_EQ(m_script.run(R"(
            local player = g_game.getLocalPlayer()
            function listenPlayer(name) player[name] = function(self, ...) record(name, ...) end end
        )"),
                  "");
        for (const char* event : PlayerEvents)
            ASSERT_EQ(m_script.run(std::string("listenPlayer('") + event + "')"), "");
        listenAll({ "onFightModeChange", "onChaseModeChange", "onSafeFightChange", "onPVPModeChange", "onPlayerGoods",
                    "onSpellCooldown", "onSpellGroupCooldown", "onMultiUseCooldown", "onRestingAreaState", "onPassiveData",
                    "onAttackingCreatureChange" });
    }

    // The case's version and features, then a first message that puts the game online.
    void use(const PlayerCase& c)
    {
        useShape(ProtocolShape(c.clientVersion, {}));
        for (const Kvc::GameFeature feature : c.features)
            g_game.setFeature(feature, true);
        run(Marker);
        ASSERT_TRUE(g_game.isOnline());
        hooks();
        takeLines();
    }
};

TEST_P(PlayerMessageTest, ReadsItsLayoutAndAppliesItsValuesInOrder)
{
    const PlayerCase& c = GetParam();
    use(c);
    if (c.before) {
        c.before();
        hooks();
    }
    const int size = static_cast<int>(c.message.size());
    const Run result = run(c.end == End::Unreadable ? c.message : c.message + Marker);
    const int total = size + static_cast<int>(Marker.size());
    const std::vector<std::string> lines = takeLines();
    switch (c.end) {
    case End::Reads:
        EXPECT_EQ(result.handlerEnds, (std::vector<int>{ size, total }));
        EXPECT_EQ(hooks(), join({ c.events, MarkerHook }));
        EXPECT_EQ(lines, c.lines);
        break;
    case End::DropsRest:
        EXPECT_EQ(result.handlerEnds, (std::vector<int>{ total }));
        EXPECT_EQ(hooks(), c.events);
        EXPECT_EQ(lines, c.lines);
        break;
    case End::Unreadable:
        EXPECT_EQ(hooks(), c.events);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind(UnreadableLine, 0), 0u) << lines[0];
        break;
    }
    if (c.verify)
        c.verify(*g_game.getLocalPlayer());
}

void PrintTo(const PlayerCase& c, std::ostream* os) { *os << c.name; }

std::string nameOf(const ::testing::TestParamInfo<PlayerCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(PlayerData, PlayerMessageTest, ::testing::ValuesIn(playerDataCases()), nameOf);
INSTANTIATE_TEST_SUITE_P(PlayerSkills, PlayerMessageTest, ::testing::ValuesIn(skillCases()), nameOf);
INSTANTIATE_TEST_SUITE_P(PlayerState, PlayerMessageTest, ::testing::ValuesIn(stateCases()), nameOf);
INSTANTIATE_TEST_SUITE_P(Cooldowns, PlayerMessageTest, ::testing::ValuesIn(cooldownCases()), nameOf);

// The tables' readable cases as the kit's cases, for the checks over every fixture.
std::vector<ProtocolCase> playerKitCases(const std::vector<PlayerCase>& cases)
{
    std::vector<ProtocolCase> converted;
    for (const PlayerCase& c : cases) {
        if (c.end != End::Unreadable)
            converted.push_back({ c.name, c.clientVersion, c.features, c.message, c.events, {}, c.lines });
    }
    return converted;
}

const bool playerRegistered =
    ProtocolCaseTables::add({ "player data", [] { return playerKitCases(playerDataCases()); }, loadReaderTypes }) &&
    ProtocolCaseTables::add({ "skills", [] { return playerKitCases(skillCases()); }, loadReaderTypes }) &&
    ProtocolCaseTables::add({ "player state", [] { return playerKitCases(stateCases()); }, loadReaderTypes }) &&
    ProtocolCaseTables::add({ "cooldowns", [] { return playerKitCases(cooldownCases()); }, loadReaderTypes });

} // namespace
} // namespace qentest
