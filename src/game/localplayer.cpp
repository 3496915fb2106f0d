#include "game/localplayer.h"

#include "app/core/clock.h"
#include "app/core/logger.h"
#include "game/game.h"
#include "net/gamefeature.h"
#include "script/luaglobalfield.h"
#include "script/luaobjectfield.h"
#include "script/luavaluecasts_containers.h"

#include <algorithm>

namespace {

// A dead player keeps still at least this long.
constexpr uint16_t DeathWalkLockMillis = 250;

bool isValidSkill(Kvc::Skill skill)
{
    if (skill < LocalPlayer::SkillCount)
        return true;
    g_logger.traceError("invalid skill");
    return false;
}

} // namespace

void LocalPlayer::lockWalk(uint16_t millis)
{
    m_walkLockExpiration = std::max(m_walkLockExpiration, g_clock.millis() + millis);
}

bool LocalPlayer::isWalkLocked() const
{
    return m_walkLockExpiration != 0 && g_clock.millis() < m_walkLockExpiration;
}

void LocalPlayer::setExperience(uint64_t experience)
{
    if (experience == m_experience)
        return;
    const uint64_t old = m_experience;
    m_experience = experience;
    callLuaField<void>("onExperienceChange", experience, old);
}

void LocalPlayer::setLevel(uint16_t level, uint16_t levelPercent)
{
    if (level == m_level && levelPercent == m_levelPercent)
        return;
    const uint16_t oldLevel = m_level;
    const uint16_t oldPercent = m_levelPercent;
    m_level = level;
    m_levelPercent = levelPercent;
    callLuaField<void>("onLevelChange", level, levelPercent, oldLevel, oldPercent);
}

void LocalPlayer::setHealth(uint32_t health, uint32_t maxHealth)
{
    if (health == m_health && maxHealth == m_maxHealth)
        return;
    const uint32_t oldHealth = m_health;
    const uint32_t oldMax = m_maxHealth;
    m_health = health;
    m_maxHealth = maxHealth;
    callLuaField<void>("onHealthChange", health, maxHealth, oldHealth, oldMax);

    if (isDead()) {
        if (isPreWalking())
            stopWalk();
        lockWalk(DeathWalkLockMillis);
    }
}

void LocalPlayer::setMana(uint32_t mana, uint32_t maxMana)
{
    if (mana == m_mana && maxMana == m_maxMana)
        return;
    const uint32_t oldMana = m_mana;
    const uint32_t oldMax = m_maxMana;
    m_mana = mana;
    m_maxMana = maxMana;
    callLuaField<void>("onManaChange", mana, maxMana, oldMana, oldMax);
}

void LocalPlayer::setManaShield(uint32_t manaShield, uint32_t maxManaShield)
{
    if (manaShield == m_manaShield && maxManaShield == m_maxManaShield)
        return;
    const uint32_t oldShield = m_manaShield;
    const uint32_t oldMax = m_maxManaShield;
    m_manaShield = manaShield;
    m_maxManaShield = maxManaShield;
    callLuaField<void>("onManaShieldChange", manaShield, maxManaShield, oldShield, oldMax);
}

void LocalPlayer::setMagicLevel(uint16_t magicLevel, uint16_t magicLevelPercent)
{
    if (magicLevel == m_magicLevel && magicLevelPercent == m_magicLevelPercent)
        return;
    const uint16_t oldLevel = m_magicLevel;
    const uint16_t oldPercent = m_magicLevelPercent;
    m_magicLevel = magicLevel;
    m_magicLevelPercent = magicLevelPercent;
    callLuaField<void>("onMagicLevelChange", magicLevel, magicLevelPercent, oldLevel, oldPercent);
}

void LocalPlayer::setBaseMagicLevel(uint16_t baseMagicLevel)
{
    if (baseMagicLevel == m_baseMagicLevel)
        return;
    const uint16_t old = m_baseMagicLevel;
    m_baseMagicLevel = baseMagicLevel;
    callLuaField<void>("onBaseMagicLevelChange", baseMagicLevel, old);
}

void LocalPlayer::setSkill(Kvc::Skill skill, uint16_t level, uint16_t levelPercent)
{
    if (!isValidSkill(skill))
        return;
    SkillRecord& record = m_skills[skill];
    if (level == record.level && levelPercent == record.levelPercent)
        return;
    const uint16_t oldLevel = record.level;
    const uint16_t oldPercent = record.levelPercent;
    record.level = level;
    record.levelPercent = levelPercent;
    callLuaField<void>("onSkillChange", skill, level, levelPercent, oldLevel, oldPercent);
}

void LocalPlayer::setBaseSkill(Kvc::Skill skill, uint16_t baseLevel)
{
    if (!isValidSkill(skill))
        return;
    SkillRecord& record = m_skills[skill];
    if (baseLevel == record.baseLevel)
        return;
    const uint16_t old = record.baseLevel;
    record.baseLevel = baseLevel;
    callLuaField<void>("onBaseSkillChange", skill, baseLevel, old);
}

void LocalPlayer::setFreeCapacity(uint32_t freeCapacity)
{
    if (freeCapacity == m_freeCapacity)
        return;
    const uint32_t old = m_freeCapacity;
    m_freeCapacity = freeCapacity;
    callLuaField<void>("onFreeCapacityChange", freeCapacity, old);
}

void LocalPlayer::setTotalCapacity(uint32_t totalCapacity)
{
    if (totalCapacity == m_totalCapacity)
        return;
    const uint32_t old = m_totalCapacity;
    m_totalCapacity = totalCapacity;
    callLuaField<void>("onTotalCapacityChange", totalCapacity, old);
}

void LocalPlayer::setBaseCapacity(uint32_t baseCapacity)
{
    if (baseCapacity == m_baseCapacity)
        return;
    m_baseCapacity = baseCapacity;
    callLuaField<void>("onBaseCapacityChange", baseCapacity);
}

void LocalPlayer::setSoul(uint8_t soul)
{
    if (soul == m_soul)
        return;
    const uint8_t old = m_soul;
    m_soul = soul;
    callLuaField<void>("onSoulChange", soul, old);
}

void LocalPlayer::setStamina(uint16_t stamina)
{
    if (stamina == m_stamina)
        return;
    const uint16_t old = m_stamina;
    m_stamina = stamina;
    callLuaField<void>("onStaminaChange", stamina, old);
}

void LocalPlayer::setRegenerationTime(uint16_t regenerationTime)
{
    if (regenerationTime == m_regenerationTime)
        return;
    const uint16_t old = m_regenerationTime;
    m_regenerationTime = regenerationTime;
    callLuaField<void>("onRegenerationChange", regenerationTime, old);
}

void LocalPlayer::setOfflineTrainingTime(uint16_t offlineTrainingTime)
{
    if (offlineTrainingTime == m_offlineTrainingTime)
        return;
    const uint16_t old = m_offlineTrainingTime;
    m_offlineTrainingTime = offlineTrainingTime;
    callLuaField<void>("onOfflineTrainingChange", offlineTrainingTime, old);
}

void LocalPlayer::setStates(uint64_t states)
{
    if (states == m_states)
        return;
    const uint64_t old = m_states;
    m_states = states;
    // A step under way takes the paralysed pace at once.
    if ((states & Kvc::PlayerStateParalyze) != 0 && isWalking() && m_serverWalking)
        advanceStep();
    callLuaField<void>("onStatesChange", states, old);
}

void LocalPlayer::setPremium(bool premium)
{
    if (premium == m_premium)
        return;
    m_premium = premium;
    callLuaField<void>("onPremiumChange", premium);
}

void LocalPlayer::setVocation(uint8_t vocation)
{
    if (vocation == m_playerVocation)
        return;
    const uint8_t old = m_playerVocation;
    m_playerVocation = vocation;
    callLuaField<void>("onVocationChange", vocation, old);
}

void LocalPlayer::setBlessings(uint16_t blessings, uint8_t blessingStatus)
{
    if (blessings == m_blessings && blessingStatus == m_blessingStatus)
        return;
    const uint16_t old = m_blessings;
    m_blessings = blessings;
    m_blessingStatus = blessingStatus;
    callLuaField<void>("onBlessingsChange", blessings, old, blessingStatus);
}

void LocalPlayer::setSpells(const std::vector<uint16_t>& spells)
{
    if (spells == m_spells)
        return;
    const std::vector<uint16_t> old = std::exchange(m_spells, spells);
    callLuaField<void>("onSpellsChange", m_spells, old);
}

void LocalPlayer::setSerene(bool serene)
{
    const bool old = m_serene;
    m_serene = serene;
    callLuaField<void>("onSereneChange", serene, old);
}

void LocalPlayer::setHarmony(uint8_t harmony)
{
    const uint8_t old = m_harmony;
    m_harmony = harmony;
    callLuaField<void>("onHarmonyChange", harmony, old);
}

void LocalPlayer::setFlatDamageHealing(uint16_t flatDamageHealing)
{
    if (flatDamageHealing == m_flatDamageHealing)
        return;
    m_flatDamageHealing = flatDamageHealing;
    callLuaField<void>("onFlatDamageHealingChange", flatDamageHealing);
}

void LocalPlayer::setAttackInfo(uint16_t attackValue, uint8_t attackElement)
{
    if (attackValue == m_attackValue && attackElement == m_attackElement)
        return;
    m_attackValue = attackValue;
    m_attackElement = attackElement;
    callLuaField<void>("onAttackInfoChange", attackValue, attackElement);
}

void LocalPlayer::setConvertedDamage(double convertedDamage, uint8_t convertedElement)
{
    if (convertedDamage == m_convertedDamage && convertedElement == m_convertedElement)
        return;
    m_convertedDamage = convertedDamage;
    m_convertedElement = convertedElement;
    callLuaField<void>("onConvertedDamageChange", convertedDamage, convertedElement);
}

void LocalPlayer::setImbuements(double lifeLeech, double manaLeech, double criticalChance, double criticalDamage, double onslaught)
{
    if (lifeLeech == m_lifeLeech && manaLeech == m_manaLeech && criticalChance == m_criticalChance && criticalDamage == m_criticalDamage
        && onslaught == m_onslaught)
        return;
    m_lifeLeech = lifeLeech;
    m_manaLeech = manaLeech;
    m_criticalChance = criticalChance;
    m_criticalDamage = criticalDamage;
    m_onslaught = onslaught;
    callLuaField<void>("onImbuementsChange", lifeLeech, manaLeech, criticalChance, criticalDamage, onslaught);
}

void LocalPlayer::setDefenseInfo(uint16_t defense, uint16_t armor, uint16_t mantra, double mitigation, double dodge,
                                 uint16_t damageReflection)
{
    if (defense == m_defense && armor == m_armor && mantra == m_mantra && mitigation == m_mitigation && dodge == m_dodge
        && damageReflection == m_damageReflection)
        return;
    m_defense = defense;
    m_armor = armor;
    m_mantra = mantra;
    m_mitigation = mitigation;
    m_dodge = dodge;
    m_damageReflection = damageReflection;
    callLuaField<void>("onDefenseInfoChange", defense, armor, mantra, mitigation, dodge, damageReflection);
}

void LocalPlayer::setCombatAbsorbValues(const CombatAbsorbValues& values)
{
    // Map equality compares each value with ==, so a NaN is always a change.
    if (values == m_combatAbsorbValues)
        return;
    m_combatAbsorbValues = values;
    callLuaField<void>("onCombatAbsorbValuesChange", m_combatAbsorbValues);
}

void LocalPlayer::setForgeBonuses(double momentum, double transcendence, double amplification)
{
    if (momentum == m_momentum && transcendence == m_transcendence && amplification == m_amplification)
        return;
    m_momentum = momentum;
    m_transcendence = transcendence;
    m_amplification = amplification;
    callLuaField<void>("onForgeBonusesChange", momentum, transcendence, amplification);
}

void LocalPlayer::setExperienceRate(uint8_t rateType, uint16_t value)
{
    uint16_t& stored = m_experienceRates[rateType];
    if (value == stored)
        return;
    stored = value;
    callLuaField<void>("onExperienceRateChange", rateType, value);
}

void LocalPlayer::takeScreenshot(uint8_t type)
{
    callLuaField<void>("onTakeScreenshot", type);
}

void LocalPlayer::onMultiOfflineTrainingDialog()
{
    callLuaField<void>("onMultiOfflineTrainingDialog");
}

uint16_t LocalPlayer::getLevelPercent() const
{
    return g_game.getFeature(Kvc::GameLevelPercentU16) ? m_levelPercent / 100 : m_levelPercent;
}

bool LocalPlayer::isMage() const
{
    return m_playerVocation == 3 || m_playerVocation == 4 || m_playerVocation == 13 || m_playerVocation == 14;
}

bool LocalPlayer::isMonk() const
{
    return m_playerVocation == 5 || m_playerVocation == 15;
}
