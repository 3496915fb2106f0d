#include "game/things/types/thingtype.h"

#include "game/things/dat/thingtypeblock.h"
#include "game/things/types/thingtypemanager.h"

namespace {

const ThingTypeDetails NoDetails;

}

ThingType::ThingType() = default;
ThingType::ThingType(ThingTypeBlock* block) : m_block(block) {}
ThingType::~ThingType()
{
    dropOwnSprites();
    delete m_details.load(std::memory_order_relaxed);
}

std::shared_ptr<ThingType> ThingType::share()
{
    if (m_block)
        return m_block->share(this);
    return std::static_pointer_cast<ThingType>(weak_from_this().lock());
}

const ThingTypeDetails& ThingType::details() const
{
    const ThingTypeDetails* details = m_details.load(std::memory_order_acquire);
    return details ? *details : NoDetails;
}

ThingTypeDetails& ThingType::editDetails()
{
    return sharedDetails();
}

ThingTypeDetails& ThingType::sharedDetails() const
{
    ThingTypeDetails* details = m_details.load(std::memory_order_acquire);
    if (details)
        return *details;
    // A copy of the ids asked for on two threads at once: one set is kept.
    auto* made = new ThingTypeDetails;
    if (m_details.compare_exchange_strong(details, made, std::memory_order_acq_rel))
        return *made;
    delete made;
    return *details;
}

std::vector<uint32_t>* ThingType::spriteCopy() const
{
    const ThingTypeDetails* details = m_details.load(std::memory_order_acquire);
    return details ? details->spriteList.load(std::memory_order_acquire) : nullptr;
}

void ThingType::dropOwnSprites()
{
    if (m_ownsSprites)
        delete[] m_spriteIds;
    m_ownsSprites = false;
    m_spriteIds = nullptr;
}

const std::vector<uint32_t>& ThingType::getSprites() const
{
    ThingTypeDetails& details = sharedDetails();
    std::vector<uint32_t>* list = details.spriteList.load(std::memory_order_acquire);
    if (list)
        return *list;
    // Readers on other threads may ask at once: one copy is kept.
    auto* made = new std::vector<uint32_t>(m_spriteIds, m_spriteIds + m_spriteCount);
    if (details.spriteList.compare_exchange_strong(list, made, std::memory_order_acq_rel))
        return *made;
    delete made;
    return *list;
}

int ThingType::getAnimationPhases() const
{
    const Animator* animator = getAnimator();
    return animator ? animator->getAnimationPhases() : m_animationPhases;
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
    g_things.noteTypeEdited();
}
