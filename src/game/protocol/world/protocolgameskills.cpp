#include "game/protocol/core/protocolgame.h"

#include "game/session/game.h"
#include "game/creatures/localplayer.h"
#include "game/protocol/core/protocolgamewidths.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"

using namespace protocolwidth;
using Kvc::Skill;

namespace {

// Element byte and a double.
constexpr uint32_t AbsorbPairBytes = 1 + 5;

void applySkill(const LocalPlayerPtr& player, Skill skill, uint16_t level, uint16_t percent, uint16_t base)
{
    if (!player)
        return;
    player->setSkill(skill, level, percent);
    player->setBaseSkill(skill, base);
}

// From 1281 the percents come in hundredths after a dropped uint16.
uint16_t readPercent(const InputMessagePtr& message, uint16_t version)
{
    if (version < 1281)
        return message->getU8();
    message->getU16();
    return message->getU16() / 100;
}

void readSkillsMagicLevel(const InputMessagePtr& message, const LocalPlayerPtr& player)
{
    const uint16_t magicLevel = message->getU16();
    const uint16_t baseMagicLevel = message->getU16();
    message->getU16();
    const auto percent = static_cast<uint8_t>(message->getU16() / 100);
    if (!player)
        return;
    player->setMagicLevel(magicLevel, percent);
    player->setBaseMagicLevel(baseMagicLevel);
}

void readClassicSkills(const InputMessagePtr& message, const LocalPlayerPtr& player, uint16_t version)
{
    const bool doubleSkills = g_game.getFeature(Kvc::GameDoubleSkills);
    const bool skillsBase = g_game.getFeature(Kvc::GameSkillsBase);
    const bool baseU16 = g_game.getFeature(Kvc::GameBaseSkillU16);
    for (int skill = static_cast<int>(Skill::Fist); skill <= static_cast<int>(Skill::Fishing); ++skill) {
        const uint16_t level = u8OrU16(message, doubleSkills);
        const uint16_t base = skillsBase ? u8OrU16(message, baseU16) : level;
        const uint16_t percent = readPercent(message, version);
        applySkill(player, static_cast<Skill>(skill), level, percent, base);
    }
}

// Skills without a percent: level and base, uint16 each.
void readPlainSkill(const InputMessagePtr& message, const LocalPlayerPtr& player, Skill skill)
{
    const uint16_t level = message->getU16();
    const uint16_t base = message->getU16();
    applySkill(player, skill, level, 0, base);
}

void readAdditionalSkills(const InputMessagePtr& message, const LocalPlayerPtr& player)
{
    const bool leechAmount = g_game.getFeature(Kvc::GameLeechAmount);
    for (int skill = static_cast<int>(Skill::CriticalChance); skill <= static_cast<int>(Skill::ManaLeechAmount); ++skill) {
        const bool isAmount = skill == static_cast<int>(Skill::LifeLeechAmount) || skill == static_cast<int>(Skill::ManaLeechAmount);
        if (isAmount && !leechAmount)
            continue;
        readPlainSkill(message, player, static_cast<Skill>(skill));
    }
}

void readForgeSkills(const InputMessagePtr& message, const LocalPlayerPtr& player, uint16_t version)
{
    const Skill last = version >= 1332 ? Skill::Transcendence : Skill::Momentum;
    for (int skill = static_cast<int>(Skill::Fatal); skill <= static_cast<int>(last); ++skill)
        readPlainSkill(message, player, static_cast<Skill>(skill));
    const uint32_t totalCapacity = message->getU32();
    message->getU32();
    if (player)
        player->setTotalCapacity(totalCapacity);
}

LocalPlayer::CombatAbsorbValues readAbsorbValues(const InputMessagePtr& message)
{
    const uint8_t count = message->getU8();
    message->requireBytes(count * AbsorbPairBytes);
    LocalPlayer::CombatAbsorbValues values;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t element = message->getU8();
        // A repeated element keeps the later percent.
        values[element] = message->getDouble();
    }
    return values;
}

// Each part is shown as soon as it is whole.
void readCharacterStats(const InputMessagePtr& message, const LocalPlayerPtr& player)
{
    const uint32_t totalCapacity = message->getU32();
    const uint32_t baseCapacity = message->getU32();
    if (player) {
        player->setBaseCapacity(baseCapacity / 100);
        player->setTotalCapacity(totalCapacity / 100);
    }

    const uint16_t flatDamageHealing = message->getU16();
    if (player)
        player->setFlatDamageHealing(flatDamageHealing);

    const uint16_t attackValue = message->getU16();
    const uint8_t attackElement = message->getU8();
    if (player)
        player->setAttackInfo(attackValue, attackElement);

    const double convertedDamage = message->getDouble();
    const uint8_t convertedElement = message->getU8();
    if (player)
        player->setConvertedDamage(convertedDamage, convertedElement);

    const double lifeLeech = message->getDouble();
    const double manaLeech = message->getDouble();
    const double criticalChance = message->getDouble();
    const double criticalDamage = message->getDouble();
    const double onslaught = message->getDouble();
    if (player)
        player->setImbuements(lifeLeech, manaLeech, criticalChance, criticalDamage, onslaught);

    const uint16_t defense = message->getU16();
    const uint16_t armor = message->getU16();
    const uint16_t mantra = g_game.getFeature(Kvc::GameVocationMonk) ? message->getU16() : 0;
    const double mitigation = message->getDouble();
    const double dodge = message->getDouble();
    const uint16_t damageReflection = message->getU16();
    if (player)
        player->setDefenseInfo(defense, armor, mantra, mitigation, dodge, damageReflection);

    const LocalPlayer::CombatAbsorbValues absorbValues = readAbsorbValues(message);
    if (player)
        player->setCombatAbsorbValues(absorbValues);

    const double momentum = message->getDouble();
    const double transcendence = message->getDouble();
    const double amplification = message->getDouble();
    if (player)
        player->setForgeBonuses(momentum, transcendence, amplification);
}

} // namespace

void ProtocolGame::parsePlayerSkills(const InputMessagePtr& message)
{
    const uint16_t version = g_game.getClientVersion();
    if (version >= 1281)
        readSkillsMagicLevel(message, m_localPlayer);
    readClassicSkills(message, m_localPlayer, version);
    if (g_game.getFeature(Kvc::GameAdditionalSkills))
        readAdditionalSkills(message, m_localPlayer);
    if (g_game.getFeature(Kvc::GameConcotions))
        skip(message, 1);
    if (g_game.getFeature(Kvc::GameForgeSkillStats))
        readForgeSkills(message, m_localPlayer, version);
    if (g_game.getFeature(Kvc::GameCharacterSkillStats))
        readCharacterStats(message, m_localPlayer);
}
