#include "game/protocol/core/protocolgame.h"

#include "game/session/game.h"
#include "game/creatures/localplayer.h"
#include "game/protocol/core/protocolgamewidths.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"

#include <cmath>

using namespace protocolwidth;

namespace {

// The older servers send the base rate as a factor: 1.5 is 150 %.
uint16_t rateOfFactor(double factor)
{
    // Any factor the wire can hold fits 64 bits; the rate keeps the low 16.
    return static_cast<uint16_t>(static_cast<int64_t>(std::trunc(factor * 100)));
}

// Each rate is shown as soon as it is read.
void readExperienceRates(const InputMessagePtr& message, const LocalPlayerPtr& player)
{
    const uint16_t version = g_game.getClientVersion();
    auto apply = [&](Kvc::ExperienceRate type, uint16_t value) {
        if (player)
            player->setExperienceRate(type, value);
    };
    if (version <= 1096) {
        apply(Kvc::ExperienceRateBase, rateOfFactor(message->getDouble()));
        return;
    }
    apply(Kvc::ExperienceRateBase, message->getU16());
    if (version <= 1280)
        apply(Kvc::ExperienceRateVoucher, message->getU16());
    apply(Kvc::ExperienceRateLowLevel, message->getU16());
    apply(Kvc::ExperienceRateXpBoost, message->getU16());
    apply(Kvc::ExperienceRateStaminaMultiplier, message->getU16());
}

void readMagicLevel(const InputMessagePtr& message, const LocalPlayerPtr& player)
{
    const uint8_t magicLevel = message->getU8();
    const uint8_t baseMagicLevel = g_game.getFeature(Kvc::GameSkillsBase) ? message->getU8() : magicLevel;
    const uint8_t percent = message->getU8();
    if (!player)
        return;
    player->setMagicLevel(magicLevel, percent);
    player->setBaseMagicLevel(baseMagicLevel);
}

} // namespace

void ProtocolGame::parsePlayerData(const InputMessagePtr& message)
{
    const uint16_t version = g_game.getClientVersion();
    const bool doubleHealth = g_game.getFeature(Kvc::GameDoubleHealth);

    const uint32_t health = u16OrU32(message, doubleHealth);
    const uint32_t maxHealth = u16OrU32(message, doubleHealth);
    uint32_t freeCapacity = u16OrU32(message, g_game.getFeature(Kvc::GameDoubleFreeCapacity));
    if (version > 772)
        freeCapacity /= 100;
    uint32_t totalCapacity = 0;
    if (version <= 1280 && g_game.getFeature(Kvc::GameTotalCapacity))
        totalCapacity = message->getU32() / 100;
    const uint64_t experience = u32OrU64(message, g_game.getFeature(Kvc::GameDoubleExperience));
    const uint16_t level = u8OrU16(message, g_game.getFeature(Kvc::GameLevelU16));
    const uint16_t levelPercent = u8OrU16(message, g_game.getFeature(Kvc::GameLevelPercentU16));
    if (g_game.getFeature(Kvc::GameExperienceBonus))
        readExperienceRates(message, m_localPlayer);
    const uint32_t mana = u16OrU32(message, doubleHealth);
    const uint32_t maxMana = u16OrU32(message, doubleHealth);
    // From 1281 the magic level comes with the skills.
    if (version <= 1280)
        readMagicLevel(message, m_localPlayer);
    const uint8_t soul = g_game.getFeature(Kvc::GameSoul) ? message->getU8() : 0;
    const uint16_t stamina = g_game.getFeature(Kvc::GamePlayerStamina) ? message->getU16() : 0;
    const uint16_t baseSpeed = g_game.getFeature(Kvc::GameSkillsBase) ? message->getU16() : 0;
    const uint16_t regeneration = g_game.getFeature(Kvc::GamePlayerRegenerationTime) ? message->getU16() : 0;
    const uint16_t offlineTraining = g_game.getFeature(Kvc::GameOfflineTrainingTime) ? message->getU16() : 0;
    uint32_t manaShield = 0;
    uint32_t maxManaShield = 0;
    if (version >= 1097) {
        const uint16_t storeExpBoostTime = message->getU16();
        if (m_localPlayer)
            m_localPlayer->setStoreExpBoostTime(storeExpBoostTime);
        skip(message, 1);
        if (version >= 1281) {
            manaShield = u16OrU32(message, doubleHealth);
            maxManaShield = u16OrU32(message, doubleHealth);
        }
    }

    if (!m_localPlayer)
        return;
    m_localPlayer->setHealth(health, maxHealth);
    m_localPlayer->setFreeCapacity(freeCapacity);
    m_localPlayer->setTotalCapacity(totalCapacity);
    m_localPlayer->setExperience(experience);
    m_localPlayer->setLevel(level, levelPercent);
    m_localPlayer->setMana(mana, maxMana);
    m_localPlayer->setManaShield(manaShield, maxManaShield);
    m_localPlayer->setStamina(stamina);
    m_localPlayer->setSoul(soul);
    m_localPlayer->setBaseSpeed(baseSpeed);
    m_localPlayer->setRegenerationTime(regeneration);
    m_localPlayer->setOfflineTrainingTime(offlineTraining);
}
