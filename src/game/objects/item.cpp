#include "game/objects/item.h"

#include "app/core/clock.h"
#include "game/base/gameconfig.h"
#include "game/objects/itemslabs.h"
#include "game/objects/itemspares.h"
#include "game/session/mapservices.h"
#include "game/things/types/animator.h"
#include "game/things/drawing/thingdrawtarget.h"
#include "game/things/types/thingtype.h"
#include "game/things/types/thingtypemanager.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/painter/painter.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"

#include <algorithm>
#include <atomic>

namespace {

// The pattern value of each server fluid 1 to 20.
constexpr uint8_t NewFluids[21] = { 0, 1, 7, 3, 3, 2, 4, 3, 5, 6, 7, 2, 5, 3, 5, 6, 3, 3, 8, 10, 9 };

bool validItemId(int id)
{
    return id >= 1 && g_things.hasThingType(id, ThingCategoryItem);
}

// The phase to draw of an item of that type.
int animationPhase(bool canAnimate, const ThingType& type)
{
    const int phases = type.getAnimationPhases();
    if (phases <= 1 || !canAnimate)
        return 0;
    // The shared sequence moves in the map pass alone; item widgets draw
    // beside it on another thread and only read where it stands.
    if (const Animator* animator = type.getIdleAnimator()) {
        if (ThingDrawTarget::current().currentType() != DrawPoolMap)
            return animator->getCurrentPhase();
        return const_cast<Animator*>(animator)->phaseToDraw();
    }
    const int64_t ticks = std::max<int64_t>(1, g_gameConfig.getItemTicksPerFrame());
    return static_cast<int>(g_clock.millis() % (ticks * phases) / ticks);
}

} // namespace

// Flattened: the reset of a kept item is a few stores inline.
[[gnu::flatten]] ItemPtr Item::create(int id)
{
    // A map description makes and drops thousands at a time.
    ItemPtr item = ItemSpares::take();
    if (item)
        item->resetForReuse();
    else
        item = std::allocate_shared<Item>(ItemSlabs::Allocator<Item>());
    item->m_id = validItemId(id) ? static_cast<uint16_t>(id) : 0;
    return item;
}

void Item::resetForReuse()
{
    m_countOrSubType = 0;
    if (m_extras) [[unlikely]]
        m_extras.reset();
    Thing::resetForReuse();
}

Item::Item(const Item& other)
    : Thing(other),
      m_countOrSubType(other.m_countOrSubType),
      m_extras(other.m_extras ? std::make_unique<ItemExtras>(*other.m_extras) : nullptr)
{
}

ItemExtras& Item::extras()
{
    if (!m_extras)
        m_extras = std::make_unique<ItemExtras>();
    return *m_extras;
}

namespace {

std::atomic<uint32_t> g_itemRetypes{ 0 };

}

void Item::setId(uint32_t id)
{
    const uint16_t valid = id <= 0xFFFF && validItemId(static_cast<uint16_t>(id)) ? static_cast<uint16_t>(id) : 0;
    if (valid != m_id)
        g_itemRetypes.fetch_add(1, std::memory_order_relaxed);
    m_id = valid;
}

uint32_t Item::getRetypes()
{
    return g_itemRetypes.load(std::memory_order_relaxed);
}

void Item::onPositionChange(const Position& /*newPosition*/, const Position& /*oldPosition*/)
{
    refreshPatterns();
}

void Item::setCount(int count)
{
    m_countOrSubType = static_cast<uint16_t>(count);
    refreshPatterns();
}

int Item::getCount() const
{
    return isStackable() ? m_countOrSubType : 1;
}

int Item::getSubType() const
{
    if (isSplash() || isFluidContainer())
        return m_countOrSubType;
    return g_gameHook.getClientVersion() > 862 ? 0 : 1;
}

void Item::refreshPatterns(const ThingType* type)
{
    if (!type) {
        m_patternX = m_patternY = m_patternZ = 0;
        return;
    }
    // Most items are neither stackable, fluid, splash nor hangable: their
    // patterns follow the position alone.
    const uint64_t bits = type->getFlags();
    if ((bits & CountOrHookBits) == 0) {
        takePositionPatterns(*type);
        return;
    }
    // A hangable item follows the hooks of the stack below it, unless it
    // has count patterns.
    const int patternsX = type->getNumPatternX();
    const bool countPatterns = (bits & 1ull << 5) != 0 && patternsX == 4 && type->getNumPatternY() == 2;
    if ((bits & HangableBit) == 0 || countPatterns) {
        takePatterns(patternsOf(*type, m_position, m_countOrSubType));
        return;
    }
    m_patternX = m_patternY = m_patternZ = 0;
    const TilePtr tile = mapServices().getTile(m_position);
    if (!tile)
        return;
    if (mapServices().isTileHookSouth(tile))
        m_patternX = patternsX > 1 ? 1 : 0;
    else if (mapServices().isTileHookEast(tile))
        m_patternX = patternsX > 2 ? 2 : 0;
}

Item::Patterns Item::patternsOf(const ThingType& type, const Position& position, uint16_t countOrSubType)
{
    // The flag word and the pattern counts are read once.
    const uint64_t bits = type.getFlags();
    if ((bits & CountOrHookBits) == 0)
        return positionPatterns(type, position);
    const auto has = [bits](int bit) { return (bits >> bit & 1) != 0; };
    const int patternsX = type.getNumPatternX();
    const int patternsY = type.getNumPatternY();
    const int nx = std::max(1, patternsX);
    const int ny = std::max(1, patternsY);
    const int nz = std::max(1, type.getNumPatternZ());
    const bool stackable = has(5);
    const bool fluidContainer = has(11);
    const bool splash = has(12);

    Patterns patterns;
    if (stackable && patternsX == 4 && patternsY == 2) {
        const int count = countOrSubType;
        if (count <= 0)
            return patterns;
        if (count < 5) {
            patterns.x = static_cast<uint8_t>(count - 1);
        } else {
            patterns.y = 1;
            patterns.x = count < 10 ? 0 : count < 25 ? 1 : count < 50 ? 2 : 3;
        }
        return patterns;
    }
    if (!splash && !fluidContainer) {
        patterns.x = patternOf(position.x, nx);
        patterns.y = patternOf(position.y, ny);
        patterns.z = patternOf(position.z, nz);
        return patterns;
    }
    int value = countOrSubType;
    if (g_gameHook.getFeature(Kvc::GameNewFluids)) {
        if (value < 1 || value > 20)
            return patterns;
        value = NewFluids[value];
    }
    patterns.x = static_cast<uint8_t>((value % 4) % nx);
    patterns.y = static_cast<uint8_t>((value / 4) % ny);
    return patterns;
}

bool Item::positionPatternMasks(const ThingType* type, uint8_t& maskX, uint8_t& maskY, uint8_t& maskZ)
{
    maskX = maskY = maskZ = 0;
    if (!type)
        return true;
    if ((type->getFlags() & CountOrHookBits) != 0)
        return false;
    const auto mask = [](int count, uint8_t& out) {
        if (count <= 1)
            return true;
        if ((count & (count - 1)) != 0)
            return false;
        out = static_cast<uint8_t>(count - 1);
        return true;
    };
    return mask(type->getNumPatternX(), maskX) && mask(type->getNumPatternY(), maskY) && mask(type->getNumPatternZ(), maskZ);
}

ItemPtr Item::fromRecord(const ItemRecord& record, const Position& position, uint8_t stackPos)
{
    ItemPtr item = create(record.id);
    item->m_countOrSubType = record.countOrSubType;
    item->m_position = position;
    item->m_stackPos = static_cast<int8_t>(stackPos);
    item->m_patternX = record.patternX;
    item->m_patternY = record.patternY;
    item->m_patternZ = record.patternZ;
    return item;
}

ItemPtr Item::fromReadRecord(const ItemRecord& record)
{
    ItemPtr item = create(record.id);
    if (record.countOrSubType != 0) {
        item->m_countOrSubType = record.countOrSubType;
        item->refreshPatterns();
    }
    return item;
}

// As drawOfType draws an item of plain looks: white, drawable, animated,
// with no shader, effect or mark.
void Item::drawRecord(const ItemRecord& record, ThingType& type, const Point& dest, bool drawThings, LightSink* lightView)
{
    if (record.id == 0 || !(type.getOpacity() > 0.003f))
        return;
    const int phase = animationPhase(true, type);
    DrawPool* pool = g_drawPool.isValid() ? g_drawPool.getCurrentPool() : nullptr;
    type.draw(dest, 0, record.patternX, record.patternY, record.patternZ, phase, Color::white, drawThings, lightView);
    if (pool && (pool->currentState().shaderProgram || pool->currentState().action))
        pool->setShaderProgram(nullptr);
}

void Item::drawRecordLight(const ItemRecord& record, ThingType& type, const Point& dest, LightSink* lightView)
{
    if (lightView)
        type.draw(dest, 0, record.patternX, record.patternY, record.patternZ, 0, Color::white, false, lightView);
}

int Item::getAnimationPhase() const
{
    const ThingType* type = getRawThingType();
    return type ? animationPhase(canAnimate(), *type) : 0;
}

void Item::setDurationTime(uint32_t seconds)
{
    if (!m_extras && seconds == 0)
        return;
    ItemExtras& extra = extras();
    extra.durationSeconds = seconds;
    if (extra.durationRunning)
        extra.durationEnd = g_clock.millis() + int64_t{ seconds } * 1000;
}

void Item::setDurationRunning(bool running)
{
    if (running == isDurationRunning())
        return;
    ItemExtras& extra = extras();
    extra.durationRunning = running;
    if (running) {
        extra.durationEnd = g_clock.millis() + int64_t{ extra.durationSeconds } * 1000;
        return;
    }
    const int64_t left = extra.durationEnd - g_clock.millis();
    extra.durationSeconds = left > 0 ? static_cast<uint32_t>((left + 999) / 1000) : 0;
    extra.durationEnd = 0;
}

uint32_t Item::getDurationTime() const
{
    if (!m_extras)
        return 0;
    if (!m_extras->durationRunning)
        return m_extras->durationSeconds;
    const int64_t left = m_extras->durationEnd - g_clock.millis();
    return left > 0 ? static_cast<uint32_t>(left / 1000) : 0;
}

void Item::setCharges(uint32_t charges)
{
    if (charges == getCharges())
        return;
    extras().charges = charges;
}

void Item::setTier(uint8_t tier)
{
    if (tier == getTier())
        return;
    extras().tier = tier;
}

void Item::setTooltip(const std::string& tooltip)
{
    if (tooltip == getTooltip())
        return;
    extras().tooltip = tooltip;
}

const std::string& Item::getTooltip() const
{
    static const std::string none;
    return m_extras ? m_extras->tooltip : none;
}

int Item::getExactSize(int layer, int /*xPattern*/, int /*yPattern*/, int /*zPattern*/, int /*animationPhase*/)
{
    return Thing::getExactSize(layer, m_patternX, m_patternY, m_patternZ, getAnimationPhase());
}

void Item::draw(const Point& dest, bool drawThings, LightSink* lightView)
{
    // The type is looked up once: a map frame draws thousands of items.
    if (ThingType* const type = getRawThingType())
        drawOfType(*type, dest, drawThings, lightView);
}

void Item::drawOfType(ThingType& type, const Point& dest, bool drawThings, LightSink* lightView)
{
    const Color& color = getColor();
    if (!isDrawable() || m_id == 0 || !(color.aF() > 0.003f) || !(type.getOpacity() > 0.003f) || isOwnerHidden())
        return;
    const int phase = animationPhase(canAnimate(), type);
    DrawPool* pool = g_drawPool.isValid() ? g_drawPool.getCurrentPool() : nullptr;

    // Most items carry no effect, particle and shader: no calls to find that out.
    const bool decorated = !isUndecorated();
    const bool effects = decorated && hasAttachedEffects();
    if (effects)
        drawAttachedEffect(dest, dest, lightView, false);
    if (pool && getShaderId() != 0) {
        if (const auto shader = getShader())
            pool->setShaderProgram(shader, true);
    }
    type.draw(dest, 0, m_patternX, m_patternY, m_patternZ, phase, color, drawThings, lightView);
    if (pool && (pool->currentState().shaderProgram || pool->currentState().action))
        pool->setShaderProgram(nullptr);
    if (effects)
        drawAttachedEffect(dest, dest, lightView, true);
    if (drawThings && decorated)
        drawAttachedParticlesEffect(dest);

    if (!drawThings || (!isMarked() && !isHighlighted()))
        return;
    const Color mark = isMarked() ? getMarkedColor() : getHighlightColor();
    if (pool && g_painter)
        pool->setShaderProgram(g_painter->getReplaceColorProgram(), true);
    type.draw(dest, 0, m_patternX, m_patternY, m_patternZ, phase, mark, true, nullptr);
}

void Item::drawLight(const Point& dest, LightSink* lightView)
{
    if (!lightView)
        return;
    if (const ThingTypePtr& type = getThingType())
        type->draw(dest, 0, m_patternX, m_patternY, m_patternZ, 0, Color::white, false, lightView);
    drawAttachedLightEffect(dest, lightView);
}
