#include "game/map/core/tile.h"

#include "app/core/clock.h"
#include "app/core/graphicalapplication.h"
#include "game/creatures/creature.h"
#include "game/objects/effect.h"
#include "game/objects/item.h"
#include "game/objects/itemrecordtype.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/creatures/localplayer.h"
#include "game/base/mapplacement.h"
#include "game/map/core/tilelookup.h"
#include "game/objects/statictext.h"
#include "game/things/drawing/thingdrawtarget.h"
#include "game/things/types/thingtype.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

namespace {

bool isLightPass(int flags)
{
    return flags == DrawFlag::Light;
}

enum StackBit : uint32_t
{
    GroundBit = 1,
    GroundBorderBit = 2,
    BottomBit = 4,
    TopBit = 8,
    // Not a type bit: a creature holds none of the four above.
    CreatureBit = 16
};

uint32_t typeStackBits(const ThingType* type)
{
    return type ? static_cast<uint32_t>(type->getFlags() & 0xF) : 0;
}

// Things that are no item: a creature holds no type bit.
[[gnu::noinline]] uint32_t otherStackBits(const Thing& thing, const ThingType* type)
{
    return !thing.isItem() && thing.isCreature() ? CreatureBit : typeStackBits(type);
}

// The stack-order bits of a thing, read once per draw rather than per test;
// inlined for the items that make most of every stack.
[[gnu::always_inline]] inline uint32_t stackBits(const Thing& thing, const ThingType* type)
{
    return thing.isItemKind() ? typeStackBits(type) : otherStackBits(thing, type);
}

constexpr int LightFlag = 22;
constexpr int ElevationFlag = 26;

// Where the local player stands drawn while the server has not yet
// confirmed the step it took. Inlined: every tile without a creature asks
// it twice a frame.
[[gnu::always_inline]] inline bool isLocalPlayerPreWalkAt(const Position& position)
{
    const LocalPlayerPtr& player = g_game.getLocalPlayer();
    return player && !player->isWalking() && player->getPreWalkPosition() == position;
}

Point lifted(const Point& dest, int elevation, float scale)
{
    const int offset = static_cast<int>(static_cast<float>(elevation) * scale);
    return { dest.x - offset, dest.y - offset };
}

}

bool Tile::isDiagonalPassThrough(const CreaturePtr& creature) const
{
    const Kvc::Direction direction = creature->getWalkDirection();
    return (direction == Kvc::NorthEast || direction == Kvc::SouthWest) && creature->getLastStepToPosition() != m_position;
}

void Tile::drawThing(const ThingPtr& thing, Point dest, int flags, uint8_t& elevation, LightSink* lightView)
{
    ThingType* type = thing->getRawThingType();
    drawThing(thing, type, stackBits(*thing, type), dest, flags, elevation, lightView, DrawOrderFirst);
}

void Tile::drawThing(const ThingPtr& thing, ThingType* type, uint32_t bits, Point dest, int flags, uint8_t& elevation,
                     LightSink* lightView, DrawOrder standing)
{
    ThingDrawTarget& target = ThingDrawTarget::current();
    if (elevation != 0)
        dest = lifted(dest, elevation, target.scaleFactor());
    if (isLightPass(flags)) {
        thing->drawLight(dest, lightView);
        return;
    }

    const bool oneTile = type && type->getSize().width * type->getSize().height == 1;
    DrawOrder order = DrawOrderThird;
    if ((bits & GroundBit) != 0 && oneTile)
        order = DrawOrderFirst;
    else if ((bits & GroundBorderBit) != 0 && oneTile)
        order = DrawOrderSecond;
    else if (thing->isEffect() && (g_app.isDrawingEffectsOnTop() || g_app.mustOptimize()))
        order = DrawOrderFourth;
    // Only a thing drawn in another order than the standing one moves it,
    // and puts it back.
    if (order != standing)
        target.setDrawOrder(order);
    const bool drawThings = (flags & DrawFlag::Things) != 0;
    if (type && thing->isItemKind())
        static_cast<Item&>(*thing).drawOfType(*type, dest, drawThings, lightView);
    else
        thing->draw(dest, drawThings, lightView);
    if (type && (type->getFlags() >> ElevationFlag & 1) != 0)
        elevation = cappedElevation(elevation + type->getElevation());
    if (order != standing)
        target.setDrawOrder(standing);
}

// drawThing for the item a record stands for.
void Tile::drawRecord(const ItemRecord& record, ThingType* type, uint32_t bits, Point dest, int flags, uint8_t& elevation,
                      LightSink* lightView, DrawOrder standing)
{
    ThingDrawTarget& target = ThingDrawTarget::current();
    if (elevation != 0)
        dest = lifted(dest, elevation, target.scaleFactor());
    if (!type)
        return;
    if (isLightPass(flags)) {
        Item::drawRecordLight(record, *type, dest, lightView);
        return;
    }

    const bool oneTile = type->getSize().width * type->getSize().height == 1;
    DrawOrder order = DrawOrderThird;
    if ((bits & GroundBit) != 0 && oneTile)
        order = DrawOrderFirst;
    else if ((bits & GroundBorderBit) != 0 && oneTile)
        order = DrawOrderSecond;
    if (order != standing)
        target.setDrawOrder(order);
    Item::drawRecord(record, *type, dest, (flags & DrawFlag::Things) != 0, lightView);
    if ((type->getFlags() >> ElevationFlag & 1) != 0)
        elevation = cappedElevation(elevation + type->getElevation());
    if (order != standing)
        target.setDrawOrder(standing);
}

void Tile::drawWalkingCreature(const MapPlacement& placement, const CreaturePtr& creature, const Point& dest, int flags,
                               LightSink* lightView)
{
    ThingDrawTarget& target = ThingDrawTarget::current();
    const float scale = target.scaleFactor();
    const int size = g_gameConfig.getSpriteSize();
    const Position& at = creature->getPosition();
    const int elevation = creature->getDrawElevation();
    const Point offset{ (at.x - m_position.x) * size - elevation, (at.y - m_position.y) * size - elevation };
    const Point point{ dest.x + static_cast<int>(static_cast<float>(offset.x) * scale),
                       dest.y + static_cast<int>(static_cast<float>(offset.y) * scale) };
    if (isLightPass(flags)) {
        creature->drawLight(point, lightView);
        return;
    }
    creature->draw(point, (flags & DrawFlag::Things) != 0, nullptr);
    const int back = static_cast<int>(static_cast<float>(elevation) * scale);
    creature->drawInformation(placement, { point.x + back, point.y + back }, flags);
}

void Tile::draw(const MapPlacement& placement, const Point& dest, int flags, LightSink* lightView)
{
    m_lastDrawDest = dest;
    ThingDrawTarget& target = ThingDrawTarget::current();
    const Color& fill = getFill();
    if (fill.aF() != 0.0f || fill.r() != 0 || fill.g() != 0 || fill.b() != 0) {
        const int size = g_gameConfig.getSpriteSize();
        target.addFilledRect(Rect(dest, Point(dest.x + size - 1, dest.y + size - 1)), fill);
        return;
    }
    if (m_things.holdsRecords())
        drawStack<true>(placement, dest, flags, lightView);
    else
        drawStack<false>(placement, dest, flags, lightView);
}

// The passes of a draw over the stack's things, or over its records, which
// stand for plain items and never for a creature.
template<bool Records>
void Tile::drawStack(const MapPlacement& placement, const Point& dest, int flags, LightSink* lightView)
{
    ThingDrawTarget& target = ThingDrawTarget::current();
    const std::span<const ItemRecord> records = m_things.records();
    const auto typeAt = [&](size_t i) {
        if constexpr (Records)
            return itemRecordType(records[i]);
        else
            return m_things[i]->getRawThingType();
    };
    const auto bitsAt = [&](size_t i, ThingType* type) {
        if constexpr (Records)
            return typeStackBits(type);
        else
            return stackBits(*m_things[i], type);
    };
    const auto drawAt = [&](size_t i, ThingType* type, uint32_t bits, uint8_t& elevation, LightSink* light, DrawOrder standing) {
        if constexpr (Records)
            drawRecord(records[i], type, bits, dest, flags, elevation, light, standing);
        else
            drawThing(m_things[i], type, bits, dest, flags, elevation, light, standing);
    };

    uint8_t elevation = 0;
    const size_t count = Records ? records.size() : m_things.size();
    size_t index = 0;
    ThingType* type = nullptr;
    uint32_t bits = 0;
    for (; index < count; ++index) {
        type = typeAt(index);
        bits = bitsAt(index, type);
        if ((bits & (GroundBit | GroundBorderBit)) == 0)
            break;
        drawAt(index, type, bits, elevation, nullptr, DrawOrderFirst);
    }

    if (!m_walkingCreatures.empty()) {
        target.setDrawOrder(DrawOrderThird);
        for (const CreaturePtr& creature : m_walkingCreatures)
            if (isDiagonalPassThrough(creature))
                drawWalkingCreature(placement, creature, dest, flags, lightView);
        target.setDrawOrder(DrawOrderFirst);
    }

    // The walking creatures drawn above change no thing of the stack.
    for (; index < count && (bits & BottomBit) != 0;) {
        drawAt(index, type, bits, elevation, lightView, DrawOrderFirst);
        if (++index < count) {
            type = typeAt(index);
            bits = bitsAt(index, type);
        }
    }

    // Most tiles carry no effect: no call to find that out.
    const bool effects = hasAttachedEffects();
    if (effects)
        drawAttachedEffect(dest, dest, lightView, false);

    // The things before index hold stack bits; the type and bits of the one
    // at index are known.
    // Common things draw in the third order: it is set once for them all. A
    // light pass adds in the order standing.
    if (hasFlag(HasCommonItem)) {
        const DrawOrder common = isLightPass(flags) ? DrawOrderFirst : DrawOrderThird;
        if (common != DrawOrderFirst)
            target.setDrawOrder(common);
        for (size_t i = count; i-- > index;) {
            ThingType* const thingType = i == index ? type : typeAt(i);
            const uint32_t thingBits = i == index ? bits : bitsAt(i, thingType);
            if (thingBits != 0)
                continue;
            drawAt(i, thingType, thingBits, elevation, lightView, common);
        }
        if (common != DrawOrderFirst)
            target.setDrawOrder(DrawOrderFirst);
    }

    if (m_redrawTiles) {
        for (const TilePtr& tile : *m_redrawTiles) {
            tile->drawCreatures(placement, tile->m_lastDrawDest, flags, true, elevation, lightView);
            tile->drawTop(tile->m_lastDrawDest, flags, true);
        }
    }

    // Most tiles hold no creature: no pass over their things to find that out.
    if (hasFlag(HasCreature) || !m_walkingCreatures.empty() || isLocalPlayerPreWalkAt(m_position))
        drawCreatures(placement, dest, flags, false, elevation, lightView);
    // Most tiles hold neither effects nor on-top things.
    if ((m_extras && !m_extras->effects.empty()) || hasFlag(HasOnTop))
        drawTop(dest, flags, false);

    if (effects)
        drawAttachedEffect(dest, dest, lightView, true);
    drawAttachedParticlesEffect(dest);
}

void Tile::drawCreatures(const MapPlacement& placement, const Point& dest, int flags, bool redraw, uint8_t& elevation,
                         LightSink* lightView)
{
    if (!redraw && !m_drawTopAndCreatures)
        return;

    const LocalPlayerPtr& player = g_game.getLocalPlayer();
    bool playerDrawn = false;
    if (hasFlag(HasCreature)) {
        for (const ThingPtr& thing : m_things) {
            if (!thing->isCreature())
                continue;
            const auto creature = std::static_pointer_cast<Creature>(thing);
            if (creature->isWalking())
                continue;
            if (creature->isLocalPlayer()) {
                if (creature->getPosition() != m_position)
                    continue;
                playerDrawn = true;
            }
            drawThing(creature, dest, flags, elevation, lightView);
            if (!isLightPass(flags))
                creature->drawInformation(placement, dest, flags);
        }
    }

    if (!m_walkingCreatures.empty()) {
        ThingDrawTarget& target = ThingDrawTarget::current();
        target.setDrawOrder(DrawOrderThird);
        for (const CreaturePtr& creature : m_walkingCreatures)
            if (!isDiagonalPassThrough(creature))
                drawWalkingCreature(placement, creature, dest, flags, lightView);
        target.setDrawOrder(DrawOrderFirst);
    }

    if (player && !playerDrawn && !player->isWalking() && player->getPreWalkPosition() == m_position)
        drawThing(player, dest, flags, elevation, lightView);
}

void Tile::drawTop(const Point& dest, int flags, bool redraw)
{
    if (!redraw && !m_drawTopAndCreatures)
        return;
    uint8_t elevation = 0;
    const int thingFlags = flags & DrawFlag::Things;
    if (m_extras)
        for (const EffectPtr& effect : m_extras->effects)
            drawThing(effect, dest, thingFlags, elevation, nullptr);
    if (!hasFlag(HasOnTop))
        return;
    for (const ItemRecord& record : m_things.records()) {
        ThingType* type = itemRecordType(record);
        const uint32_t bits = typeStackBits(type);
        if ((bits & TopBit) != 0)
            drawRecord(record, type, bits, dest, thingFlags, elevation, nullptr, DrawOrderFirst);
    }
    for (const ThingPtr& thing : m_things)
        if (thing->isOnTop())
            drawThing(thing, dest, thingFlags, elevation, nullptr);
}

void Tile::drawLight(const MapPlacement& placement, const Point& dest, LightSink* lightView)
{
    // Asked for only when something lights: most tiles add nothing.
    std::optional<float> scale;
    const auto scaleFactor = [&scale] {
        if (!scale)
            scale = ThingDrawTarget::current().scaleFactor();
        return *scale;
    };
    uint8_t elevation = 0;
    for (const ItemRecord& record : m_things.records()) {
        ThingType* type = itemRecordType(record);
        const uint64_t typeFlags = type ? type->getFlags() : 0;
        if ((typeFlags >> LightFlag & 1) != 0)
            Item::drawRecordLight(record, *type, lifted(dest, elevation, scaleFactor()), lightView);
        if ((typeFlags >> ElevationFlag & 1) != 0)
            elevation = cappedElevation(elevation + type->getElevation());
    }
    for (const ThingPtr& thing : m_things) {
        const bool item = thing->isItemKind();
        if (!item && thing->isCreature())
            continue;
        // Most items give no light and carry no effect: nothing to add. An
        // item's light is its type's.
        const ThingType* type = thing->getRawThingType();
        const uint64_t typeFlags = type ? type->getFlags() : 0;
        if (!(item || thing->isItem()) || thing->hasAttachedEffects() || (typeFlags >> LightFlag & 1) != 0)
            thing->drawLight(lifted(dest, elevation, scaleFactor()), lightView);
        if ((typeFlags >> ElevationFlag & 1) != 0)
            elevation = cappedElevation(elevation + type->getElevation());
    }
    if (hasFlag(HasCreature) || !m_walkingCreatures.empty() || isLocalPlayerPreWalkAt(m_position))
        drawCreatures(placement, dest, DrawFlag::Light, true, elevation, lightView);
    if (m_extras)
        for (const EffectPtr& effect : m_extras->effects)
            effect->draw(lifted(dest, elevation, scaleFactor()), false, lightView);
    if (hasAttachedEffects())
        drawAttachedLightEffect(dest, lightView);
}

void Tile::drawTexts(Point dest)
{
    if (!m_extras)
        return;
    const StaticTextPtr& text = m_extras->text;
    const StaticTextPtr& timerText = m_extras->timerText;
    const int64_t timerEnd = m_extras->timerEnd;
    const bool hasText = text && !text->isEmpty();
    if (timerText && timerEnd > g_clock.millis()) {
        if (hasText)
            dest.y -= 8;
        // Formatted on the stack: the text only changes ten times a second.
        char seconds[32];
        const auto formatted =
            fmt::format_to_n(seconds, sizeof(seconds), "{:.1f}", static_cast<double>(timerEnd - g_clock.millis()) / 1000.0);
        timerText->setText(std::string_view(seconds, std::min(formatted.size, sizeof(seconds))));
        timerText->drawText(dest, Rect(Point(dest.x - 64, dest.y - 64), Point(dest.x + 63, dest.y + 63)));
        dest.y += 16;
    }
    if (hasText)
        text->drawText(dest, Rect(Point(dest.x - 64, dest.y - 64), Point(dest.x + 63, dest.y + 63)));
}

bool Tile::adjustDrawFlags(int& flags, const Position& camera, const AwareRange& range) const
{
    const int d = static_cast<int8_t>(static_cast<int>(m_position.z) - static_cast<int>(camera.z));
    const int px = m_position.x + d;
    const int py = m_position.y + d;
    const int left = camera.x - px;
    const int right = px - camera.x;
    const int up = camera.y - py;
    const int down = py - camera.y;
    const bool stackedElevation = m_elevatedCount != 0 && hasFlag(StackedOnElevation);
    const bool walking = !m_walkingCreatures.empty();

    enum class Verdict { Keep, Strip, Rule5, Rule6 };
    Verdict verdict = Verdict::Strip;
    if (left >= range.left || up >= range.top) {
        verdict = Verdict::Strip;
    } else if (right == range.right && !hasFlag(HasDisplacement) && !hasFlag(HasWideThing) && !walking && !stackedElevation) {
        verdict = Verdict::Strip;
    } else if (down == range.bottom) {
        if (hasFlag(HasTallThing) || hasFlag(HasDisplacement) || hasFlag(HasVeryWideThing))
            verdict = right <= range.right ? Verdict::Keep : Verdict::Rule5;
        else if (walking || stackedElevation)
            verdict = right <= range.right ? Verdict::Keep : Verdict::Rule6;
        else
            verdict = Verdict::Strip;
    } else if (right <= range.right) {
        verdict = down <= range.bottom ? Verdict::Keep : Verdict::Rule6;
    } else {
        verdict = Verdict::Rule5;
    }

    if (verdict == Verdict::Rule5) {
        if (hasFlag(HasDisplacement) && hasFlag(HasWideThing) && stackedElevation && down <= range.bottom)
            verdict = Verdict::Keep;
        else
            verdict = Verdict::Rule6;
    }
    if (verdict == Verdict::Rule6)
        verdict = hasFlag(HasVeryTallThing) ? Verdict::Keep : Verdict::Strip;

    if (verdict == Verdict::Strip) {
        flags &= ~DrawFlag::Things;
        if (!hasFlag(HasLight))
            flags &= ~DrawFlag::Light;
        if (!hasFlag(HasCreature))
            flags &= ~(DrawFlag::HealthBars | DrawFlag::Names | DrawFlag::ManaBar);
    }
    return flags != 0;
}

void Tile::collectRedrawTiles()
{
    m_drawTopAndCreatures = true;
    if (m_redrawTiles)
        m_redrawTiles->clear();
    if (!hasFlag(HasCorpseToCorrect))
        return;

    uint8_t a = 0;
    uint8_t b = 0;
    for (const ItemRecord& record : m_things.records()) {
        const ThingType* type = itemRecordType(record);
        if (!type || (type->getFlags() >> 27 & 1) == 0)
            continue;
        a = std::max<uint8_t>(a, static_cast<uint8_t>(type->getSize().width - 1));
        b = std::max<uint8_t>(b, static_cast<uint8_t>(type->getSize().height - 1));
    }
    for (const ThingPtr& thing : m_things) {
        if (!thing->isLyingCorpse())
            continue;
        a = std::max<uint8_t>(a, static_cast<uint8_t>(thing->getWidth() - 1));
        b = std::max<uint8_t>(b, static_cast<uint8_t>(thing->getHeight() - 1));
    }
    if (!m_redrawTiles)
        m_redrawTiles = std::make_unique<std::vector<TilePtr>>();
    for (int i = -a; i <= 0; ++i) {
        for (int j = -b; j <= 0; ++j) {
            if (i == 0 && j == 0)
                continue;
            const TilePtr tile = tileLookup().getTile(Position(m_position.x + i, m_position.y + j, m_position.z));
            if (!tile)
                continue;
            tile->m_drawTopAndCreatures = false;
            m_redrawTiles->push_back(tile);
        }
    }
}
