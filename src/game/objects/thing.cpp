#include "game/objects/thing.h"

#include "app/core/clock.h"
#include "app/core/logger.h"
#include "app/core/stats.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/session/mapservices.h"
#include "game/things/types/thingtype.h"
#include "game/things/types/thingtypemanager.h"
#include "graphics/shaders/shadermanager.h"
#include "net/gamehook.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

const MarketData NoMarketData;
const std::vector<NPCData> NoNpcSaleData;

} // namespace

Thing::Thing()
{
    g_stats.addThing();
}

Thing::Thing(const Thing& other) : AttachableObject(other)
{
    g_stats.addThing();
    m_fixedCategory = other.m_fixedCategory;
    m_id = other.m_id;
    m_position = other.m_position;
    m_stackPos = other.m_stackPos;
    m_patternX = other.m_patternX;
    m_patternY = other.m_patternY;
    m_patternZ = other.m_patternZ;
    if (const ThingLooks* looks = other.lookedAt())
        m_looks.store(new ThingLooks(*looks), std::memory_order_release);
}

Thing::~Thing()
{
    delete m_looks.load(std::memory_order_relaxed);
    g_stats.removeThing();
}

ThingLooks& Thing::looks()
{
    ThingLooks* looks = m_looks.load(std::memory_order_relaxed);
    if (!looks) {
        looks = new ThingLooks;
        m_looks.store(looks, std::memory_order_release);
    }
    return *looks;
}

void Thing::resetForReuse()
{
    m_id = 0;
    m_position = Position();
    m_stackPos = -1;
    m_patternX = m_patternY = m_patternZ = 0;
    // Most items never had their looks changed: nothing to drop.
    if (ThingLooks* looks = m_looks.load(std::memory_order_relaxed)) [[unlikely]] {
        m_looks.store(nullptr, std::memory_order_release);
        delete looks;
    }
}

namespace {

const ThingTypePtr NoThingType;

}

const ThingTypePtr& Thing::lookupThingType(uint16_t id, uint8_t category)
{
    const ThingTypePtr* slot = g_things.findThingType(id, category);
    return slot ? *slot : NoThingType;
}

const ThingTypePtr& Thing::resolveThingType(uint16_t id, uint8_t category) const
{
    // The registry's revision starts at 1, so no key is 0.
    const uint64_t key = uint64_t{ g_things.getRevision() } << 32 | uint64_t{ category } << 16 | id;
    if (m_typeKey.load(std::memory_order_acquire) == key)
        return *m_typeSlot.load(std::memory_order_relaxed);
    const ThingTypePtr* slot = g_things.findThingType(id, category);
    if (!slot)
        slot = &NoThingType;
    m_typeSlot.store(slot, std::memory_order_relaxed);
    m_typeKey.store(key, std::memory_order_release);
    return *slot;
}

int Thing::area() const
{
    const ThingType* type = getRawThingType();
    return type ? type->getSize().width * type->getSize().height : 0;
}

int Thing::sizeSum() const
{
    const ThingType* type = getRawThingType();
    return type ? type->getSize().width + type->getSize().height : 0;
}

void Thing::setPosition(const Position& position, uint8_t /*stackPos*/)
{
    if (position == m_position)
        return;
    const Position oldPosition = m_position;
    m_position = position;
    onPositionChange(position, oldPosition);
}

Point Thing::getDisplacement() const
{
    const ThingTypePtr& type = getThingType();
    return type ? type->getDisplacement() : Point();
}

Light Thing::getLight() const
{
    const ThingTypePtr& type = getThingType();
    return type ? type->getLight() : Light();
}

bool Thing::isTallerThanTile(bool useRealSize) const
{
    const ThingTypePtr& type = getThingType();
    if (!type)
        return false;
    if (useRealSize)
        return type->getRealSize() > g_gameConfig.getSpriteSize();
    return type->getSize().height > 1;
}

bool Thing::isOpaque() const
{
    const ThingTypePtr& type = getThingType();
    return type && type->getOpaque() == 1;
}

bool Thing::isTextureLoading() const
{
    const ThingTypePtr& type = getThingType();
    return type && type->isLoading();
}

bool Thing::isOrdinaryItem() const
{
    return !isGround() && !isGroundBorder() && !isOnTop() && !isCreature() && !isOnBottom();
}

namespace {

// The type's value, or the fallback without a type.
template<typename T, typename Get>
T typeValue(const ThingType* type, Get get, T fallback)
{
    return type ? static_cast<T>(std::invoke(get, *type)) : fallback;
}

} // namespace

Size Thing::getSize() const
{
    return typeValue<Size>(getRawThingType(), &ThingType::getSize, Size(-1, -1));
}

int Thing::getWidth() const
{
    return typeValue<int>(getRawThingType(), [](const ThingType& t) { return t.getSize().width; }, 0);
}

int Thing::getHeight() const
{
    return typeValue<int>(getRawThingType(), [](const ThingType& t) { return t.getSize().height; }, 0);
}

int Thing::getRealSize() const
{
    return typeValue<int>(getRawThingType(), &ThingType::getRealSize, 0);
}

int Thing::getLayers() const
{
    return typeValue<int>(getRawThingType(), &ThingType::getLayers, 0);
}

int Thing::getNumPatternX() const
{
    return typeValue<int>(getRawThingType(), &ThingType::getNumPatternX, 0);
}

int Thing::getNumPatternY() const
{
    return typeValue<int>(getRawThingType(), &ThingType::getNumPatternY, 0);
}

int Thing::getNumPatternZ() const
{
    return typeValue<int>(getRawThingType(), &ThingType::getNumPatternZ, 0);
}

const Animator* Thing::getAnimator() const
{
    return typeValue<const Animator*>(getRawThingType(), &ThingType::getAnimator, nullptr);
}

const Animator* Thing::getIdleAnimator() const
{
    return typeValue<const Animator*>(getRawThingType(), &ThingType::getIdleAnimator, nullptr);
}

int Thing::getGroundSpeed() const
{
    return typeValue<int>(getRawThingType(), &ThingType::getGroundSpeed, 0);
}

int Thing::getMaxTextLength() const
{
    return typeValue<int>(getRawThingType(), &ThingType::getMaxTextLength, 0);
}

int Thing::getMinimapColor() const
{
    return typeValue<int>(getRawThingType(), &ThingType::getMinimapColor, 0);
}

int Thing::getLensHelp() const
{
    return typeValue<int>(getRawThingType(), &ThingType::getLensHelp, 0);
}

int Thing::getElevation() const
{
    return typeValue<int>(getRawThingType(), &ThingType::getElevation, 0);
}

int Thing::getClothSlot() const
{
    return typeValue<int>(getRawThingType(), &ThingType::getClothSlot, 0);
}

PLAYER_ACTION Thing::getDefaultAction() const
{
    return typeValue<PLAYER_ACTION>(getRawThingType(), &ThingType::getDefaultAction, PLAYER_ACTION_NONE);
}

uint16_t Thing::getClassification() const
{
    return typeValue<uint16_t>(getRawThingType(), &ThingType::getClassification, 0);
}

uint32_t Thing::getCyclopediaType() const
{
    return typeValue<uint32_t>(getRawThingType(), &ThingType::getCyclopediaType, 0);
}

uint32_t Thing::getProficiencyId() const
{
    return typeValue<uint32_t>(getRawThingType(), &ThingType::getProficiencyId, 0);
}

uint32_t Thing::getWeaponType() const
{
    return typeValue<uint32_t>(getRawThingType(), &ThingType::getWeaponType, 0);
}

uint32_t Thing::getMinimumLevel() const
{
    return typeValue<uint32_t>(getRawThingType(), &ThingType::getMinimumLevel, 0);
}

uint32_t Thing::getImbueSlots() const
{
    return typeValue<uint32_t>(getRawThingType(), &ThingType::getImbueSlots, 0);
}

std::vector<uint32_t> Thing::getRestrictVocation() const
{
    return typeValue<std::vector<uint32_t>>(getRawThingType(), &ThingType::getRestrictVocation, std::vector<uint32_t>());
}

int Thing::getAnimationPhases() const
{
    const ThingType* type = getRawThingType();
    if (!type)
        return 0;
    if (const Animator* animator = type->getAnimator())
        return animator->getAnimationPhases();
    return type->getAnimationPhases();
}

int Thing::getExactSize(int layer, int xPattern, int yPattern, int zPattern, int animationPhase)
{
    const ThingTypePtr& type = getThingType();
    return type ? type->getExactSize(layer, xPattern, yPattern, zPattern, animationPhase) : 0;
}

const MarketData& Thing::getMarketData() const
{
    const ThingTypePtr& type = getThingType();
    return type ? type->getMarketData() : NoMarketData;
}

const std::vector<NPCData>& Thing::getNpcSaleData() const
{
    const ThingTypePtr& type = getThingType();
    return type ? type->getNpcSaleData() : NoNpcSaleData;
}

int Thing::getMeanPrice() const
{
    const ThingTypePtr& type = getThingType();
    if (!type)
        return 0;
    switch (type->getId()) {
        case 3031: return 1;
        case 3035: return 100;
        case 3043: return 10000;
        default: break;
    }
    const auto& sales = type->getNpcSaleData();
    if (sales.empty())
        return 0;
    uint64_t total = 0;
    for (const NPCData& sale : sales)
        total += sale.buyPrice;
    return static_cast<int>(total / sales.size());
}

int Thing::getStackPos() const
{
    if (m_position.x == 65535 && isItem())
        return m_position.z;
    if (m_stackPos >= 0)
        return m_stackPos;
    g_logger.traceError("got a thing with invalid stackpos");
    return -1;
}

int Thing::getStackPriority() const
{
    const ThingType* type = getRawThingType();
    const uint64_t bits = type ? type->getFlags() : 0;
    if (g_gameHook.getClientVersion() <= 800 && (bits >> 12 & 1) != 0)
        return 0;
    const bool creature = m_fixedCategory != ThingCategoryItem && isCreature();
    if (creature)
        return 4;
    // Ground, ground border, on bottom, on top: the type's first four bits.
    for (int bit = 0; bit < 4; ++bit)
        if ((bits >> bit & 1) != 0)
            return bit;
    return 5;
}

TilePtr Thing::getTile() const
{
    return mapServices().getTile(m_position);
}

ContainerPtr Thing::getParentContainer() const
{
    if (m_position.x == 65535 && (m_position.y & 64) != 0)
        return g_game.getContainer(m_position.y & ~64);
    return nullptr;
}

void Thing::setShader(std::string_view shader)
{
    const std::string name(shader);
    uint8_t id = 0;
    if (!name.empty()) {
        if (const auto program = g_shaders.getShader(name))
            id = program->getShaderId();
    }
    if (id == getShaderId())
        return;
    looks().shaderId = id;
}

std::shared_ptr<PainterShaderProgram> Thing::getShader() const
{
    const uint8_t id = getShaderId();
    return id == 0 ? nullptr : g_shaders.getShaderById(id);
}

void Thing::setMarked(std::string_view color)
{
    setMarkedColor(Color{ std::string(color) });
}

void Thing::setMarkedColor(const Color& color)
{
    const ThingLooks* seen = lookedAt();
    if (color.rgba() == (seen ? seen->markedColor : Color::white).rgba())
        return;
    looks().markedColor = color;
}

void Thing::setHighlight(std::string_view color)
{
    const Color highlight{ std::string(color) };
    const ThingLooks* seen = lookedAt();
    if (highlight.rgba() == (seen ? seen->highlightColor : Color::white).rgba())
        return;
    looks().highlightColor = highlight;
}

Color Thing::blinking(Color color)
{
    if (color == Color::white)
        return color;
    color.setAlpha(static_cast<float>(std::abs(500 - g_clock.millis() % 1000)) / 1000.0f + 0.1f);
    return color;
}

Color Thing::getMarkedColor() const
{
    const ThingLooks* looks = lookedAt();
    return looks ? blinking(looks->markedColor) : Color::white;
}

Color Thing::getHighlightColor() const
{
    const ThingLooks* looks = lookedAt();
    return looks ? blinking(looks->highlightColor) : Color::white;
}

void Thing::setScaleFactor(float scale, uint16_t duration)
{
    ThingLooks& changed = looks();
    changed.scaleDuration = duration;
    // Scripts may pass any number: NaN gives 0 and the ends saturate.
    const float percent = std::trunc(scale * 100);
    changed.scalePercent = std::isnan(percent) ? 0 : static_cast<uint16_t>(std::clamp(percent, 0.0f, 65535.0f));
    changed.scaleTimer.restart();
}

float Thing::getScaleFactor() const
{
    const ThingLooks* looks = lookedAt();
    if (!looks || looks->scalePercent == 100)
        return 1.0f;
    float scale = looks->scalePercent;
    if (looks->scaleDuration != 0)
        scale = static_cast<float>(looks->scalePercent) * static_cast<float>(looks->scaleTimer.ticksElapsed()) / looks->scaleDuration;
    return std::min<float>(looks->scalePercent, scale) / 100.0f;
}

bool Thing::canDraw(const Color& color) const
{
    const ThingType* type = getRawThingType();
    return type && isDrawable() && m_id != 0 && color.aF() > 0.003f && type->getOpacity() > 0.003f;
}
