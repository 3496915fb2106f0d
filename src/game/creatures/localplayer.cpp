#include "game/creatures/localplayer.h"

#include "app/core/clock.h"
#include "app/core/logger.h"
#include "game/session/game.h"
#include "net/gamefeature.h"
#include "script/luaglobalfield.h"
#include "script/luaobjectfield.h"
#include "script/luavaluecasts_containers.h"

#include <algorithm>
#include <string_view>
#include <tuple>
#include <utility>

namespace {

// A dead player keeps still at least this long.
constexpr uint16_t DeathWalkLockMillis = 250;

// Stores the values unless each equals its field; a NaN is never equal.
template<typename... T>
bool replaced(std::tuple<T&...> fields, const std::tuple<T...>& values)
{
    if (fields == values)
        return false;
    fields = values;
    return true;
}

bool isValidSkill(Kvc::Skill skill)
{
    if (static_cast<int>(skill) < LocalPlayer::SkillCount)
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

template<typename T, typename... Prefix>
bool LocalPlayer::changeOne(std::string_view event, T& field, T value, const Prefix&... prefix)
{
    if (value == field)
        return false;
    const T old = std::exchange(field, value);
    callLuaField<void>(event, prefix..., value, old);
    return true;
}

template<typename T, typename U, typename... Prefix>
bool LocalPlayer::changeTwo(std::string_view event, T& first, U& second, T firstValue, U secondValue, const Prefix&... prefix)
{
    if (firstValue == first && secondValue == second)
        return false;
    const T oldFirst = std::exchange(first, firstValue);
    const U oldSecond = std::exchange(second, secondValue);
    callLuaField<void>(event, prefix..., firstValue, secondValue, oldFirst, oldSecond);
    return true;
}

void LocalPlayer::setExperience(uint64_t experience)
{
    changeOne("onExperienceChange", m_experience, experience);
}

void LocalPlayer::setLevel(uint16_t level, uint16_t levelPercent)
{
    changeTwo("onLevelChange", m_level, m_levelPercent, level, levelPercent);
}

void LocalPlayer::setHealth(uint32_t health, uint32_t maxHealth)
{
    if (!changeTwo("onHealthChange", m_health, m_maxHealth, health, maxHealth))
        return;
    if (isDead()) {
        if (isPreWalking())
            stopWalk();
        lockWalk(DeathWalkLockMillis);
    }
}

void LocalPlayer::setMana(uint32_t mana, uint32_t maxMana)
{
    changeTwo("onManaChange", m_mana, m_maxMana, mana, maxMana);
}

void LocalPlayer::setManaShield(uint32_t manaShield, uint32_t maxManaShield)
{
    changeTwo("onManaShieldChange", m_manaShield, m_maxManaShield, manaShield, maxManaShield);
}

void LocalPlayer::setMagicLevel(uint16_t magicLevel, uint16_t magicLevelPercent)
{
    changeTwo("onMagicLevelChange", m_magicLevel, m_magicLevelPercent, magicLevel, magicLevelPercent);
}

void LocalPlayer::setBaseMagicLevel(uint16_t baseMagicLevel)
{
    changeOne("onBaseMagicLevelChange", m_baseMagicLevel, baseMagicLevel);
}

void LocalPlayer::setSkill(Kvc::Skill skill, uint16_t level, uint16_t levelPercent)
{
    if (!isValidSkill(skill))
        return;
    SkillRecord& record = m_skills[static_cast<size_t>(skill)];
    changeTwo("onSkillChange", record.level, record.levelPercent, level, levelPercent, skill);
}

void LocalPlayer::setBaseSkill(Kvc::Skill skill, uint16_t baseLevel)
{
    if (!isValidSkill(skill))
        return;
    changeOne("onBaseSkillChange", m_skills[static_cast<size_t>(skill)].baseLevel, baseLevel, skill);
}

void LocalPlayer::setFreeCapacity(uint32_t freeCapacity)
{
    changeOne("onFreeCapacityChange", m_freeCapacity, freeCapacity);
}

void LocalPlayer::setTotalCapacity(uint32_t totalCapacity)
{
    changeOne("onTotalCapacityChange", m_totalCapacity, totalCapacity);
}

void LocalPlayer::setBaseCapacity(uint32_t baseCapacity)
{
    if (replaced(std::tie(m_baseCapacity), std::tuple(baseCapacity)))
        callLuaField<void>("onBaseCapacityChange", baseCapacity);
}

void LocalPlayer::setSoul(uint8_t soul)
{
    changeOne("onSoulChange", m_soul, soul);
}

void LocalPlayer::setStamina(uint16_t stamina)
{
    changeOne("onStaminaChange", m_stamina, stamina);
}

void LocalPlayer::setRegenerationTime(uint16_t regenerationTime)
{
    changeOne("onRegenerationChange", m_regenerationTime, regenerationTime);
}

void LocalPlayer::setOfflineTrainingTime(uint16_t offlineTrainingTime)
{
    changeOne("onOfflineTrainingChange", m_offlineTrainingTime, offlineTrainingTime);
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
    if (replaced(std::tie(m_premium), std::tuple(premium)))
        callLuaField<void>("onPremiumChange", premium);
}

void LocalPlayer::setVocation(uint8_t vocation)
{
    changeOne("onVocationChange", m_vocation, vocation);
}

void LocalPlayer::setBlessings(uint16_t blessings, uint8_t blessingStatus)
{
    const uint16_t old = m_blessings;
    if (replaced(std::tie(m_blessings, m_blessingStatus), std::tuple(blessings, blessingStatus)))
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
    if (replaced(std::tie(m_flatDamageHealing), std::tuple(flatDamageHealing)))
        callLuaField<void>("onFlatDamageHealingChange", flatDamageHealing);
}

void LocalPlayer::setAttackInfo(uint16_t attackValue, uint8_t attackElement)
{
    if (replaced(std::tie(m_attackValue, m_attackElement), std::tuple(attackValue, attackElement)))
        callLuaField<void>("onAttackInfoChange", attackValue, attackElement);
}

void LocalPlayer::setConvertedDamage(double convertedDamage, uint8_t convertedElement)
{
    if (replaced(std::tie(m_convertedDamage, m_convertedElement), std::tuple(convertedDamage, convertedElement)))
        callLuaField<void>("onConvertedDamageChange", convertedDamage, convertedElement);
}

void LocalPlayer::setImbuements(double lifeLeech, double manaLeech, double criticalChance, double criticalDamage, double onslaught)
{
    if (replaced(std::tie(m_lifeLeech, m_manaLeech, m_criticalChance, m_criticalDamage, m_onslaught),
                 std::tuple(lifeLeech, manaLeech, criticalChance, criticalDamage, onslaught)))
        callLuaField<void>("onImbuementsChange", lifeLeech, manaLeech, criticalChance, criticalDamage, onslaught);
}

void LocalPlayer::setDefenseInfo(uint16_t defense, uint16_t armor, uint16_t mantra, double mitigation, double dodge,
                                 uint16_t damageReflection)
{
    if (replaced(std::tie(m_defense, m_armor, m_mantra, m_mitigation, m_dodge, m_damageReflection),
                 std::tuple(defense, armor, mantra, mitigation, dodge, damageReflection)))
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
    if (replaced(std::tie(m_momentum, m_transcendence, m_amplification), std::tuple(momentum, transcendence, amplification)))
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

const LocalPlayer::SkillRecord& LocalPlayer::skillRecord(Kvc::Skill skill) const
{
    static const SkillRecord none;
    return static_cast<int>(skill) < SkillCount ? m_skills[static_cast<size_t>(skill)] : none;
}

uint16_t LocalPlayer::getLevelPercent() const
{
    return g_game.getFeature(Kvc::GameLevelPercentU16) ? m_levelPercent / 100 : m_levelPercent;
}

bool LocalPlayer::isMage() const
{
    return m_vocation == 3 || m_vocation == 4 || m_vocation == 13 || m_vocation == 14;
}

bool LocalPlayer::isMonk() const
{
    return m_vocation == 5 || m_vocation == 15;
}
