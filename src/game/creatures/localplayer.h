#pragma once

#include "game/objects/item.h"
#include "game/creatures/localplayerenums.h"
#include "game/base/pathfindresult.h"
#include "game/creatures/player.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/container/flat_map.hpp>
#include <boost/unordered/unordered_flat_map.hpp>

// The creature this client controls, with the character sheet the server
// sends. Every change of the sheet raises one event on the player itself.
// Processing thread only.
class LocalPlayer : public Player
{
public:
    struct SkillRecord
    {
        uint16_t level{ 0 };
        uint16_t baseLevel{ 0 };
        uint16_t levelPercent{ 0 };
    };
    static constexpr int SkillCount = static_cast<int>(Kvc::Skill::LastSkill) + 1;
    static constexpr int InventorySlotCount = Kvc::LastInventorySlot + 1;
    // Keyed by (item id, tier), sorted; a sorted vector underneath so that a
    // whole inventory message replaces it without a node per entry.
    using ItemCounts = boost::container::flat_map<std::pair<uint16_t, uint8_t>, uint32_t>;
    using CombatAbsorbValues = std::map<uint8_t, double>;

    bool isLocalPlayer() const override { return true; }

    // Walking ahead of the server (localplayerwalk.cpp).
    void queuePreWalk(const Position& position) { m_preWalks.push_back(position); }
    void clearPreWalks() { m_preWalks.clear(); }
    // Where the player will be once its queued steps are confirmed.
    Position getPreWalkPosition() const { return getPosition(); }
    // The last pre-walked square, else the server's position.
    Position getPosition() const override { return m_preWalks.empty() ? Thing::getPosition() : m_preWalks.back(); }
    bool isPreWalking() const { return !m_preWalks.empty(); }
    bool isServerWalking() const { return m_serverWalking; }
    void setServerWalking(bool serverWalking) { m_serverWalking = serverWalking; }
    bool isAutoWalking() const { return m_autoWalkDestination.isValid(); }
    const Position& getAutoWalkDestination() const { return m_autoWalkDestination; }
    void lockWalk(uint16_t millis);
    void unlockWalk() { m_walkLockExpiration = 0; }
    bool isWalkLocked() const;
    int64_t getWalkLockExpiration() const { return m_walkLockExpiration; }
    bool canWalk(bool ignoreLock = false);
    // Shows the step at once; the server confirms or corrects it later.
    void preWalk(Kvc::Direction direction);
    // Plans a path to the destination and sends it; always true.
    bool autoWalk(const Position& destination, bool retry = false);
    void stopAutoWalk();
    // The fix-up and retry events hold the player; a session that drops it cancels them.
    void cancelScheduledWalks();
    void cancelWalk(Kvc::Direction direction = Kvc::InvalidDirection);
    // Restarts a refused auto-walk; false when none runs or the tries are spent.
    bool retryAutoWalk();
    // Puts the player back at the server's position unless it answers in time.
    void registerAdjustInvalidPosEvent();
    bool hasSight(const Position& position) const;

    void walk(const Position& oldPosition, const Position& newPosition) override;
    void onPositionChange(const Position& newPosition, const Position& oldPosition) override;
    void terminateWalk() override;
    void onWalkUpdate() override;

    void setExperience(uint64_t experience);
    void setLevel(uint16_t level, uint16_t levelPercent);
    void setHealth(uint32_t health, uint32_t maxHealth);
    void setMana(uint32_t mana, uint32_t maxMana);
    void setManaShield(uint32_t manaShield, uint32_t maxManaShield);
    void setMagicLevel(uint16_t magicLevel, uint16_t magicLevelPercent);
    void setBaseMagicLevel(uint16_t baseMagicLevel);
    void setSkill(Kvc::Skill skill, uint16_t level, uint16_t levelPercent);
    void setBaseSkill(Kvc::Skill skill, uint16_t baseLevel);
    void setFreeCapacity(uint32_t freeCapacity);
    void setTotalCapacity(uint32_t totalCapacity);
    void setBaseCapacity(uint32_t baseCapacity);
    void setSoul(uint8_t soul);
    void setStamina(uint16_t stamina);
    void setRegenerationTime(uint16_t regenerationTime);
    void setOfflineTrainingTime(uint16_t offlineTrainingTime);
    void setStoreExpBoostTime(uint16_t storeExpBoostTime)
    {
        if (storeExpBoostTime == m_storeExpBoostTime)
            return;
        m_storeExpBoostTime = storeExpBoostTime;
    }
    void setStates(uint64_t states);
    void setPremium(bool premium);
    void setVocation(uint8_t vocation);
    void setBlessings(uint16_t blessings, uint8_t blessingStatus);
    void setSpells(const std::vector<uint16_t>& spells);
    void setSerene(bool serene);
    void setHarmony(uint8_t harmony);
    void setFlatDamageHealing(uint16_t flatDamageHealing);
    void setAttackInfo(uint16_t attackValue, uint8_t attackElement);
    void setConvertedDamage(double convertedDamage, uint8_t convertedElement);
    void setImbuements(double lifeLeech, double manaLeech, double criticalChance, double criticalDamage, double onslaught);
    void setDefenseInfo(uint16_t defense, uint16_t armor, uint16_t mantra, double mitigation, double dodge, uint16_t damageReflection);
    void setCombatAbsorbValues(const CombatAbsorbValues& values);
    void setForgeBonuses(double momentum, double transcendence, double amplification);
    void setExperienceRate(uint8_t rateType, uint16_t value);
    void setInventoryItem(Kvc::InventorySlot slot, const ItemPtr& item);
    void setInventoryItems(ItemCounts counts) { m_inventoryItemCounts = std::move(counts); }
    void setResourceBalance(Kvc::ResourceTypes_t type, uint64_t amount);
    void setKnown(bool known) { m_known = known; }
    void setSupplyStashAvailable(bool available) { m_supplyStashAvailable = available; }
    void takeScreenshot(uint8_t type);
    void onMultiOfflineTrainingDialog();

    uint64_t getStates() const { return m_states; }
    uint16_t getSkillLevel(Kvc::Skill skill) const { return skillRecord(skill).level; }
    uint16_t getSkillBaseLevel(Kvc::Skill skill) const { return skillRecord(skill).baseLevel; }
    uint16_t getSkillLevelPercent(Kvc::Skill skill) const { return skillRecord(skill).levelPercent; }
    uint32_t getHealth() const { return m_health; }
    uint32_t getMaxHealth() const { return m_maxHealth; }
    uint32_t getFreeCapacity() const { return m_freeCapacity; }
    uint32_t getTotalCapacity() const { return m_totalCapacity; }
    uint32_t getBaseCapacity() const { return m_baseCapacity; }
    uint32_t getMana() const { return m_mana; }
    uint32_t getMaxMana() const { return m_maxMana; }
    uint32_t getManaShield() const { return m_manaShield; }
    uint32_t getMaxManaShield() const { return m_maxManaShield; }
    uint64_t getExperience() const { return m_experience; }
    uint16_t getLevel() const { return m_level; }
    // In whole percent, also when the server sends hundredths.
    uint16_t getLevelPercent() const;
    uint16_t getMagicLevel() const { return m_magicLevel; }
    uint16_t getMagicLevelPercent() const { return m_magicLevelPercent; }
    uint16_t getBaseMagicLevel() const { return m_baseMagicLevel; }
    uint16_t getStamina() const { return m_stamina; }
    uint16_t getOfflineTrainingTime() const { return m_offlineTrainingTime; }
    uint16_t getStoreExpBoostTime() const { return m_storeExpBoostTime; }
    uint16_t getRegenerationTime() const { return m_regenerationTime; }
    uint16_t getBlessings() const { return m_blessings; }
    uint8_t getSoul() const { return m_soul; }
    uint8_t getHarmony() const { return m_harmony; }
    ItemPtr getInventoryItem(Kvc::InventorySlot slot) const { return slot < InventorySlotCount ? m_inventory[slot] : nullptr; }
    bool hasEquippedItemId(uint16_t itemId, uint8_t tier) const;
    uint32_t getInventoryCount(uint16_t itemId, uint8_t tier) const;
    bool isPremium() const { return m_premium; }
    bool isKnown() const { return m_known; }
    bool isSerene() const { return m_serene; }
    bool isSupplyStashAvailable() const { return m_supplyStashAvailable; }
    uint64_t getResourceBalance(Kvc::ResourceTypes_t type) const;
    uint64_t getTotalMoney() const { return getResourceBalance(Kvc::BANK_BALANCE) + getResourceBalance(Kvc::GOLD_EQUIPPED); }
    bool isMage() const;
    bool isMonk() const;

protected:
    size_t pendingPreWalks() const override { return m_preWalks.size(); }

private:
    // Store the changed values and raise the event with the prefix, the new
    // values and the old ones; false when every value was equal.
    template<typename T, typename... Prefix>
    bool changeOne(std::string_view event, T& field, T value, const Prefix&... prefix);
    template<typename T, typename U, typename... Prefix>
    bool changeTwo(std::string_view event, T& first, U& second, T firstValue, U secondValue, const Prefix&... prefix);
    // An empty record beyond the table.
    const SkillRecord& skillRecord(Kvc::Skill skill) const;
    void equipItemClock(Kvc::InventorySlot slot, const ItemPtr& item);

    LocalPlayerPtr selfPlayer();
    void onAutoWalkPath(const PathFindResultPtr& result);
    void dropAutoWalkSteps(const Position& from);
    void cancelAutoWalkRetry();

    std::deque<Position> m_preWalks;
    Position m_autoWalkDestination;
    Position m_lastAutoWalkPosition;
    // One entry per step of the path sent: the square it starts from.
    std::deque<std::pair<Position, Kvc::Direction>> m_autoWalkSteps;
    ScheduledEventPtr m_autoWalkRetryEvent;
    ScheduledEventPtr m_adjustInvalidPosEvent;
    int64_t m_lastWalkEndTime{ 0 };
    uint8_t m_autoWalkRetries{ 0 };
    int64_t m_walkLockExpiration{ 0 };
    bool m_premium{ false };
    bool m_known{ false };
    bool m_serverWalking{ false };
    bool m_serene{ false };
    bool m_supplyStashAvailable{ false };
    std::array<ItemPtr, InventorySlotCount> m_inventory;
    std::array<SkillRecord, SkillCount> m_skills;
    std::vector<uint16_t> m_spells;
    boost::unordered_flat_map<uint8_t, uint64_t> m_resourceBalances;
    CombatAbsorbValues m_combatAbsorbValues;
    std::map<uint8_t, uint16_t> m_experienceRates;
    ItemCounts m_inventoryItemCounts;
    uint64_t m_states{ 0 };
    uint16_t m_blessings{ 0 };
    uint8_t m_blessingStatus{ 0 };
    uint32_t m_freeCapacity{ 0 };
    uint32_t m_totalCapacity{ 0 };
    uint32_t m_baseCapacity{ 0 };
    uint32_t m_health{ 0 };
    uint32_t m_maxHealth{ 0 };
    uint64_t m_experience{ 0 };
    uint16_t m_level{ 0 };
    uint16_t m_levelPercent{ 0 };
    uint32_t m_mana{ 0 };
    uint32_t m_maxMana{ 0 };
    uint32_t m_manaShield{ 0 };
    uint32_t m_maxManaShield{ 0 };
    uint16_t m_magicLevel{ 0 };
    uint16_t m_magicLevelPercent{ 0 };
    uint16_t m_baseMagicLevel{ 0 };
    uint8_t m_soul{ 0 };
    uint16_t m_stamina{ 0 };
    uint16_t m_regenerationTime{ 0 };
    uint16_t m_offlineTrainingTime{ 0 };
    uint16_t m_storeExpBoostTime{ 0 };
    uint8_t m_attackElement{ 0 };
    uint8_t m_convertedElement{ 0 };
    uint8_t m_harmony{ 0 };
    uint16_t m_flatDamageHealing{ 0 };
    uint16_t m_attackValue{ 0 };
    uint16_t m_defense{ 0 };
    uint16_t m_armor{ 0 };
    uint16_t m_mantra{ 0 };
    uint16_t m_damageReflection{ 0 };
    double m_convertedDamage{ 0 };
    double m_lifeLeech{ 0 };
    double m_manaLeech{ 0 };
    double m_criticalChance{ 0 };
    double m_criticalDamage{ 0 };
    double m_onslaught{ 0 };
    double m_mitigation{ 0 };
    double m_dodge{ 0 };
    double m_momentum{ 0 };
    double m_transcendence{ 0 };
    double m_amplification{ 0 };
    // Belongs with the player once that class lands.
};
