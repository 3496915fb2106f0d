#include "game/things/thingtype.h"

#include <array>

namespace {

constexpr uint64_t bit(int n) { return uint64_t{ 1 } << n; }

constexpr std::array<uint64_t, 255> makeFlagTable()
{
    std::array<uint64_t, 255> table{};
    for (int attr = 0; attr <= 8; ++attr)
        table[attr] = bit(attr);
    // Chargeable took bit 9 after the attribute numbers were fixed.
    for (int attr = 9; attr <= 36; ++attr)
        table[attr] = bit(attr + 1);
    table[ThingAttrTopEffect] = bit(43);
    table[ThingAttrWearOut] = bit(38);
    table[ThingAttrClockExpire] = bit(39);
    table[ThingAttrExpire] = bit(40);
    table[ThingAttrExpireStop] = bit(41);
    table[ThingAttrPodium] = bit(42);
    table[ThingAttrDecoKit] = bit(45);
    table[ThingAttrDefaultAction] = bit(44);
    table[ThingAttrFloorChange] = bit(48);
    table[ThingAttrChargeable] = bit(9);
    return table;
}

constexpr std::array<uint64_t, 255> FlagTable = makeFlagTable();

const ThingTypeDetails NoDetails;

}

ThingType::ThingType() = default;

const ThingTypeDetails& ThingType::details() const
{
    return m_details ? *m_details : NoDetails;
}

ThingTypeDetails& ThingType::editDetails()
{
    if (!m_details)
        m_details = std::make_unique<ThingTypeDetails>();
    return *m_details;
}

uint64_t ThingType::attrToFlag(ThingAttr attr)
{
    return attr == ThingLastAttr ? 0 : FlagTable[attr];
}

const std::vector<uint32_t>& ThingType::getSprites() const
{
    // Readers on other threads may ask at once; the copy is made one time.
    if (m_spritesShared)
        std::call_once(m_spritesListed, [this] { m_sprites.assign(m_spriteIds.begin(), m_spriteIds.end()); });
    return m_sprites;
}

int ThingType::getAnimationPhases() const
{
    return m_animator ? m_animator->getAnimationPhases() : m_animationPhases;
}

int ThingType::getMeanPrice() const
{
    switch (m_id) {
        case 3043: return 10000;
        case 3031: return 1;
        case 3035: return 100;
        default: break;
    }
    const std::vector<NPCData>& sales = details().npcSaleData;
    if (sales.empty())
        return 0;
    uint64_t total = 0;
    for (const NPCData& sale : sales)
        total += sale.buyPrice;
    return static_cast<int>(total / sales.size());
}

void ThingType::setPathable(bool pathable)
{
    const uint64_t mask = attrToFlag(ThingAttrNotPathable);
    m_flags = pathable ? m_flags & ~mask : m_flags | mask;
}
