#include "game/map/core/tile.h"

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "app/core/graphicalapplication.h"
#include "app/core/logger.h"
#include "game/creatures/creature.h"
#include "game/objects/effect.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/objects/item.h"
#include "game/objects/itemrecordtype.h"
#include "game/objects/itemspares.h"
#include "game/creatures/localplayer.h"
#include "game/base/mapplacement.h"
#include "game/map/core/recordtraitstable.h"
#include "game/map/core/tilelookup.h"
#include "game/objects/statictext.h"
#include "game/things/drawing/thingdrawtarget.h"
#include "game/things/types/thingtype.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "script/luaobjectfield.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace {

constexpr int MaxTimerMs = 300000;
constexpr Color White = Color::white;
constexpr Color Yellow = Color::yellow;

const std::vector<EffectPtr> NoEffects;
constexpr Color NoFill{ 0.0f, 0.0f, 0.0f, 0.0f };
const std::vector<TilePtr> NoTiles;

// Tiles with walkers, per floor (by the floor's low bits: a count shared by
// two floors only makes the answer "maybe").
std::array<std::atomic<uint32_t>, 16> walkedTiles{};

std::atomic<uint32_t>& walkedTilesOn(uint8_t z)
{
    return walkedTiles[z & 15u];
}

// The corpse and elevation bits, which also hang on a feature or the stack.
constexpr uint64_t CorpseBit = 1ull << 27;
constexpr uint64_t ElevationBit = 1ull << 26;

// Thing::getStackPriority for a stack being searched: items (most of it)
// without the virtual creature test, the version read once.
int stackPriorityOf(const Thing& thing, bool oldVersion)
{
    if (!thing.isItemKind())
        return thing.getStackPriority();
    const ThingType* type = thing.getRawThingType();
    const uint64_t bits = type ? type->getFlags() : 0;
    if (oldVersion && (bits >> 12 & 1) != 0)
        return 0;
    for (int bit = 0; bit < 4; ++bit)
        if ((bits >> bit & 1) != 0)
            return bit;
    return 5;
}

// Thing::getStackPriority of a thing known to be a creature.
int creaturePriorityOf(const Thing& creature, bool oldVersion)
{
    const ThingType* type = creature.getRawThingType();
    return oldVersion && type && (type->getFlags() >> 12 & 1) != 0 ? 0 : 4;
}

// Whether the look highlight may stop at a common item of that type: a
// drawn one, unless it ignores looks without being usable or lit.
// The part of it the type alone decides.
bool lookStopsAtType(const ThingType& type)
{
    const uint64_t bits = type.getFlags();
    const auto has = [bits](int bit) { return (bits >> bit & 1) != 0; };
    return (bits & 0xF) == 0 && type.getOpacity() > 0.003f && !(has(32) && !has(35) && !has(22));
}

bool lookStopsAt(const Thing& thing, const ThingType& type)
{
    return lookStopsAtType(type) && thing.canDrawAs(type);
}

}

uint8_t Tile::cappedElevation(int sum)
{
    const int cap = g_gameConfig.getTileMaxElevation();
    return static_cast<uint8_t>(std::min(static_cast<int>(static_cast<uint8_t>(sum)), cap));
}

bool Tile::isCommonThing(const Thing& thing)
{
    if (!thing.isItemKind() && thing.isCreature())
        return false;
    // Neither ground, ground border, bottom nor top: the type's first four bits.
    const ThingType* type = thing.getRawThingType();
    return !type || (type->getFlags() & 0xF) == 0;
}

Tile::Tile(const Position& position) : m_position(position)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(Tile, m_extras) >= DrawnBegin && offsetof(Tile, m_walkingCreatures) + 16 <= DrawnEnd);
#pragma GCC diagnostic pop
}

Tile::~Tile()
{
    if (!m_walkingCreatures.empty())
        noteWalkersGone();
}

bool Tile::mayHaveWalkersOn(uint8_t z)
{
    return walkedTilesOn(z).load(std::memory_order_relaxed) != 0;
}

void Tile::noteWalkersCome() const
{
    walkedTilesOn(m_position.z).fetch_add(1, std::memory_order_relaxed);
}

void Tile::noteWalkersGone() const
{
    walkedTilesOn(m_position.z).fetch_sub(1, std::memory_order_relaxed);
}

void Tile::addThing(const ThingPtr& thing, int stackPos, ThingPtr&& reference)
{
    if (!thing)
        return;
    // What the thing is, asked once: an item is neither of the others.
    const bool item = thing->isItemKind();
    const bool creature = !item && thing->isCreature();
    if (!item && !creature && thing->isEffect()) {
        addEffect(std::static_pointer_cast<Effect>(thing));
        return;
    }
    if (m_things.holdsRecords())
        makeObjects();
    notePathChange();

    size_t index = m_things.size();
    if (stackPos < 0 || stackPos == 255) {
        const int version = g_gameHook.getClientVersion();
        const int priority = creature ? creaturePriorityOf(*thing, version <= 800) : thing->getStackPriority();
        const bool append = stackPos == -2 || (priority == 4 && version >= 854) || priority <= 3;
        for (size_t i = 0; i < m_things.size(); ++i) {
            const int other = stackPriorityOf(*m_things[i], version <= 800);
            if ((append && other > priority) || (!append && other >= priority)) {
                index = i;
                break;
            }
        }
    } else {
        index = std::min<size_t>(static_cast<size_t>(stackPos), static_cast<uint8_t>(m_things.size()));
    }

    markHighlighted(White);
    const size_t sizeBefore = m_things.size();
    // A reference handed over moves in: no count changes. Spelt out, since a
    // conditional of the two would be a const copy, which some compilers
    // make by copying.
    const auto at = m_things.begin() + static_cast<std::ptrdiff_t>(index);
    if (reference)
        m_things.insert(at, std::move(reference));
    else
        m_things.insert(at, thing);
    // A creature leaves the order of the other things as it was.
    if (!creature)
        m_itemFlags &= ~ItemFlagsKnown;

    const auto i = static_cast<int16_t>(index);
    if (m_firstCreatureIndex != -1 && m_firstCreatureIndex >= i)
        ++m_firstCreatureIndex;
    if (m_lastCreatureIndex != -1 && m_lastCreatureIndex >= i)
        ++m_lastCreatureIndex;
    if (creature) {
        if (m_firstCreatureIndex == -1 || m_firstCreatureIndex > i)
            m_firstCreatureIndex = i;
        if (m_lastCreatureIndex < i)
            m_lastCreatureIndex = i;
        tileLookup().onStackCreaturesChanged(*this);
        addCreatureFlags(*thing);
    } else {
        setThingFlags(thing);
    }

    const size_t maxThings = g_gameConfig.getTileMaxThings();
    // Where the thing stands: where it went in, unless an eviction moved it.
    int position = static_cast<int>(index);
    if (sizeBefore > maxThings) {
        // A moving creature's held disappearance comes before the evicted thing's.
        if (creature)
            static_cast<Creature&>(*thing).releaseDisappear();
        const ThingPtr evicted = m_things[maxThings];
        removeThing(evicted);
        // The new thing itself may have been evicted: it never appeared here.
        if (evicted == thing)
            return;
        position = getThingStackPos(thing);
    }

    renumber();
    thing->setPosition(m_position, static_cast<uint8_t>(position));
    thing->onAppear();

    if (thing->hasElevation())
        m_drawElevation = cappedElevation(m_drawElevation + thing->getElevation());

    pickHighlight(TileSelectLook);
    raise("onAddThing", thing);
}

// Flattened: the flag work of each item is a few instructions once inlined.
[[gnu::flatten]] bool Tile::appendItems(std::span<ItemPtr> items)
{
    if (!isEmpty() || g_game.isTileThingLuaCallback() || items.size() > static_cast<size_t>(g_gameConfig.getTileMaxThings()) + 1)
        return false;
    notePathChange();
    m_itemFlags &= ~ItemFlagsKnown;
    // Each add would whiten the highlight picked before it: here, with an
    // empty stack, always one of these items, already white.
    // Where the look highlight stops, found on the way while each item and
    // its type are at hand: the first common item it may stop at.
    int common = -1;
    for (ItemPtr& taken : items) {
        const size_t index = m_things.size();
        Item* const item = taken.get();
        m_things.push_back(std::move(taken));
        const ThingType* const type = item->getRawThingType();
        if (common == -1 && type && lookStopsAt(*item, *type))
            common = static_cast<int>(index);
        addStackFlags(type, true);
        // Numbered and placed before the next arrives: a hung item looks
        // at the hooks of the stack below it.
        item->placeAt(m_position, static_cast<uint8_t>(index), type);
        item->onAppear();
        if (type && (type->getFlags() >> 26 & 1) != 0)
            m_drawElevation = cappedElevation(m_drawElevation + type->getElevation());
    }
    // A creature walking in comes first; without one the common item is
    // what the look rules pick.
    if (common == -1 || hasFlag(HasCreature)) {
        pickHighlight(TileSelectLook);
        return true;
    }
    m_highlightIndex = static_cast<int8_t>(common);
    if (m_selectType != TileSelectNone)
        markHighlighted(Yellow);
    return true;
}

// As appendItems would put down the items the records stand for: the same
// flags, elevation and highlight, without an item made or placed. All a
// record needs of its type is one entry of the traits table; a stack of
// plain ones, nearly every square, takes the short way.
[[gnu::flatten]] bool Tile::appendRecords(std::span<ItemRecord> records)
{
    if (!isEmpty() || records.size() > ThingList::RecordCapacity || g_game.isTileThingLuaCallback() ||
        records.size() > static_cast<size_t>(g_gameConfig.getTileMaxThings()) + 1 || m_selectType != TileSelectNone ||
        hasFlag(HasCreature))
        return false;
    notePathChange();
    m_itemFlags &= ~ItemFlagsKnown;
    RecordTraitsTable& table = RecordTraitsTable::current();
    // A mask is the pattern only of a coordinate that is not negative, and
    // only below an elevated item is a plain one stacked on elevation.
    if (m_position.x < 0 || m_position.y < 0 || m_elevatedCount != 0) [[unlikely]] {
        putRecords(records, table);
        return true;
    }
    const std::span<const RecordTraits> known = table.entries();
    // The coordinates' low bytes, which a mask below 256 reads alone.
    const uint32_t coordinates = (static_cast<uint32_t>(m_position.x) & 0xFF) |
                                 (static_cast<uint32_t>(m_position.y) & 0xFF) << 8 | uint32_t{ m_position.z } << 16;
    uint32_t flags = 0;
    int common = -1;
    uint8_t color = 255;
    ItemRecord* const kept = m_things.recordRoom();
    for (size_t index = 0; index < records.size(); ++index) {
        const uint16_t id = records[index].id;
        if (id >= known.size() || !known[id].has(RecordTraits::Plain)) [[unlikely]] {
            // Nothing is kept yet: the long way starts again.
            putRecords(records, table);
            return true;
        }
        const RecordTraits& traits = known[id];
        if (common == -1 && traits.has(RecordTraits::LookStop))
            common = static_cast<int>(index);
        flags |= traits.tileFlags;
        if (traits.has(RecordTraits::MinimapColored))
            color = traits.minimapColor;
        kept[index] = records[index].withPatterns(coordinates & traits.patternMasks);
    }
    m_things.keepRecords(records.size());
    if (!records.empty())
        keepMinimapOfRecords(known[records.front().id], color, table.getEdition());
    m_flags |= flags;
    m_highlightIndex = static_cast<int8_t>(common != -1 ? common : lookHighlightOfRecords(table));
    return true;
}

// Every kind of record: types not yet in the table, elevated items,
// corpses, patterns the count decides or a negative coordinate.
void Tile::putRecords(std::span<ItemRecord> records, RecordTraitsTable& table)
{
    const bool masked = m_position.x >= 0 && m_position.y >= 0;
    const uint32_t coordinates = (static_cast<uint32_t>(m_position.x) & 0xFF) |
                                 (static_cast<uint32_t>(m_position.y) & 0xFF) << 8 | uint32_t{ m_position.z } << 16;
    int common = -1;
    uint8_t color = 255;
    ItemRecord* const kept = m_things.recordRoom();
    for (size_t index = 0; index < records.size(); ++index) {
        ItemRecord record = records[index];
        const RecordTraits& traits = table.of(record.id);
        if (common == -1 && traits.has(RecordTraits::LookStop))
            common = static_cast<int>(index);
        if (traits.has(RecordTraits::MinimapColored))
            color = traits.minimapColor;
        m_flags |= traits.tileFlags;
        if (m_elevatedCount != 0)
            m_flags |= StackedOnElevation;
        if (traits.has(RecordTraits::Corpse) && !g_gameHook.getFeature(Kvc::GameMapDontCorrectCorpse))
            m_flags |= HasCorpseToCorrect;
        if (traits.has(RecordTraits::Elevated)) {
            ++m_elevatedCount;
            m_drawElevation = cappedElevation(m_drawElevation + traits.elevation);
        }
        if (masked && !traits.has(RecordTraits::SlowPatterns)) {
            record = record.withPatterns(coordinates & traits.patternMasks);
        } else {
            Item::placeRecord(record, m_position, itemRecordType(record));
        }
        kept[index] = record;
    }
    m_things.keepRecords(records.size());
    if (!records.empty())
        keepMinimapOfRecords(table.of(records.front().id), color, table.getEdition());
    m_highlightIndex = static_cast<int8_t>(common != -1 ? common : lookHighlightOfRecords(table));
}

void Tile::keepMinimapOfRecords(const RecordTraits& bottom, uint8_t color, uint32_t edition)
{
    m_recordsEdition = static_cast<uint16_t>(edition);
    m_recordsColor = color;
    m_recordsOnGround = bottom.has(RecordTraits::Ground);
    m_recordsGroundSpeed = bottom.groundSpeed;
}

// pickHighlight's look rules past the common items, over records: no
// creature, no changed looks.
int Tile::lookHighlightOfRecords(RecordTraitsTable& table) const
{
    const std::span<const ItemRecord> records = m_things.records();
    const int top = static_cast<int>(records.size()) - 1;
    const auto has = [&](int i, RecordTraits::Trait trait) { return table.of(records[static_cast<size_t>(i)].id).has(trait); };
    const bool onTopRule = hasFlag(HasOnTop);
    if (hasFlag(HasOnBottom)) {
        for (int i = top; i >= 0; --i)
            if (has(i, RecordTraits::OnBottomPick))
                return i;
        if (!onTopRule)
            return -1;
    }
    if (onTopRule) {
        for (int i = top; i >= 0 && has(i, RecordTraits::OnTop); --i)
            if (has(i, RecordTraits::OnTopPick))
                return i;
    }
    return -1;
}

RecordTraits Tile::recordTraitsOf(const ThingType* type, uint16_t id)
{
    RecordTraits out;
    out.traits = RecordTraits::Known;
    const auto set = [&out](bool on, RecordTraits::Trait trait) { out.traits |= on ? trait : 0; };
    uint8_t maskX = 0;
    uint8_t maskY = 0;
    uint8_t maskZ = 0;
    set(!Item::positionPatternMasks(type, maskX, maskY, maskZ), RecordTraits::SlowPatterns);
    out.patternMasks = uint32_t{ maskX } | uint32_t{ maskY } << 8 | uint32_t{ maskZ } << 16;
    set(id != 0, RecordTraits::Listed);
    if (!type) {
        out.tileFlags = typeFlagsOf(0, 1, 1, false, true);
    } else {
        const uint64_t bits = type->getFlags();
        const auto has = [bits](int bit) { return (bits >> bit & 1) != 0; };
        out.tileFlags = typeFlagsOf(bits, type->getWidth(), type->getHeight(), true, true);
        const bool drawable = id != 0 && type->getOpacity() > 0.003f;
        set(id != 0 && lookStopsAtType(*type), RecordTraits::LookStop);
        set(has(2) && drawable && !has(32) && !has(11), RecordTraits::OnBottomPick);
        set(has(3), RecordTraits::OnTop);
        set(drawable && !has(32) && has(30), RecordTraits::OnTopPick);
        set((bits & ElevationBit) != 0, RecordTraits::Elevated);
        set((bits & CorpseBit) != 0, RecordTraits::Corpse);
        out.elevation = static_cast<uint8_t>(type->getElevation());
        if (has(0)) {
            out.traits |= RecordTraits::Ground;
            out.groundSpeed = type->getGroundSpeed();
        }
        if ((bits & 0xF) != 0 && type->getMinimapColor() != 0) {
            out.traits |= RecordTraits::MinimapColored;
            out.minimapColor = static_cast<uint8_t>(type->getMinimapColor());
        }
    }
    set((out.traits & (RecordTraits::SlowPatterns | RecordTraits::Elevated | RecordTraits::Corpse)) == 0, RecordTraits::Plain);
    return out;
}

void Tile::makeObjects() const
{
    notePathChange();
    // Copied out first: the items take the room the records lie in.
    std::array<ItemRecord, ThingList::RecordCapacity> records;
    const size_t count = m_things.records().size();
    std::copy_n(m_things.records().begin(), count, records.begin());
    m_things.clearRecords();
    for (size_t i = 0; i < count; ++i)
        m_things.push_back(Item::fromRecord(records[i], m_position, static_cast<uint8_t>(i)));
}

void Tile::forgetPathSquare() const
{
    m_pathKept = 0;
    tileLookup().onPathSquareChanged(*this);
}

void Tile::addEffect(const EffectPtr& effect)
{
    std::vector<EffectPtr>& effects = extras().effects;
    const bool optimised = g_app.mustOptimize() || g_app.isForcingEffectOptimization();
    const ThingTypePtr& type = effect->getThingType();
    const int width = type ? type->getWidth() : -1;
    const int height = type ? type->getHeight() : -1;
    for (const EffectPtr& old : effects) {
        if (!old->canDraw(Color::white))
            continue;
        if (optimised) {
            const ThingTypePtr& oldType = old->getThingType();
            const int oldWidth = oldType ? oldType->getWidth() : -1;
            const int oldHeight = oldType ? oldType->getHeight() : -1;
            if (oldWidth < width || height > oldHeight) {
                old->setDrawable(false);
                continue;
            }
        } else if (old->getId() != effect->getId()) {
            continue;
        }
        if (!effect->queueBehind(*old))
            return;
    }

    if (effect->isTopEffect())
        effects.push_back(effect);
    else
        effects.insert(effects.begin(), effect);

    setThingFlags(effect);
    effect->setPosition(m_position, 0);
    effect->onAppear();
}

bool Tile::removeThing(const ThingPtr& thing, ThingPtr* taken)
{
    if (!thing)
        return false;
    const bool item = thing->isItemKind();
    const bool creature = !item && thing->isCreature();
    if (!item && !creature && thing->isEffect()) {
        if (!m_extras)
            return false;
        std::vector<EffectPtr>& effects = m_extras->effects;
        const auto it = std::find(effects.begin(), effects.end(), thing);
        if (it == effects.end())
            return false;
        effects.erase(it);
        return true;
    }

    const auto it = std::find(m_things.begin(), m_things.end(), thing);
    if (it == m_things.end())
        return false;

    notePathChange();
    markHighlighted(White);
    const auto index = static_cast<int16_t>(it - m_things.begin());
    // Handed on, the stack's reference keeps its count.
    if (taken)
        *taken = m_things.take(it);
    else
        m_things.erase(it);
    if (!creature)
        m_itemFlags &= ~ItemFlagsKnown;
    m_highlightIndex = -1;
    thing->setStackPos(-1);
    thing->setMarkedColor(White);
    if (creature && index >= m_firstCreatureIndex && index <= m_lastCreatureIndex) {
        // The items keep their order: only the creatures' range, one
        // shorter now, is looked at again.
        --m_lastCreatureIndex;
        rebuildWalkerFlags();
    } else {
        rebuildFlags();
    }
    if (creature)
        tileLookup().onStackCreaturesChanged(*this);
    renumber();
    pickHighlight(TileSelectLook);
    if (thing->hasElevation())
        recomputeDrawElevation();
    thing->onDisappear();
    raise("onRemoveThing", thing);
    return true;
}

void Tile::clean()
{
    notePathChange();
    if (m_extras && (m_extras->text || m_extras->timerText) && tileLookup().hasGameMap()) {
        auto self = std::static_pointer_cast<Tile>(shared_from_this());
        g_dispatcher.scheduleEvent([self] { tileLookup().removeTileWithTexts(self); }, g_game.getServerBeat());
    }
    // The widget list is asked for only when something is attached at all.
    if (!isUndecorated() && !getAttachedWidgets().empty())
        clearAttachedWidgets(true);
    m_highlightIndex = -1;
    if (m_firstCreatureIndex == -1 && !g_game.isTileThingLuaCallback()) {
        dropItems();
    } else {
        // Scripts hear of each item leaving.
        if (m_things.holdsRecords())
            makeObjects();
        while (!m_things.empty()) {
            // A removal that fails would loop forever; an absent thing cannot be at the bottom.
            const ThingPtr bottom = m_things.front();
            removeThing(bottom);
        }
    }
    m_redrawTiles.reset();
    m_flags = 0;
    m_firstCreatureIndex = -1;
    m_lastCreatureIndex = -1;
}

bool Tile::cleansQuietly() const
{
    return m_firstCreatureIndex == -1 && (isUndecorated() || getAttachedWidgets().empty()) && !g_game.isTileThingLuaCallback();
}

// What removing the things one by one from the bottom leaves, without the
// flags, numbers and highlight worked out again after each: nothing but
// the things themselves sees the tile meanwhile, and items look at nothing
// as they go.
void Tile::dropItems()
{
    // Records are dropped whole: no item to offer.
    if (m_things.empty()) {
        m_things.clearRecords();
        m_itemFlags &= ~ItemFlagsKnown;
        m_drawElevation = 0;
        m_elevatedCount = 0;
        return;
    }
    for (const ThingPtr& thing : m_things) {
        thing->setStackPos(-1);
        // Most were never marked: no colour to compare.
        if (thing->isMarked())
            thing->setMarkedColor(White);
        // An item's own call, without the virtual one.
        if (thing->isItemKind())
            static_cast<Item&>(*thing).onDisappear();
        else
            thing->onDisappear();
    }
    // Keeps the heap room for the things that come next; items no one else
    // holds are kept whole for the next items made.
    ItemSpares::Offering offering;
    m_things.clear(offering);
    m_itemFlags &= ~ItemFlagsKnown;
    // Only elevated things raise it, and all of them are gone.
    m_drawElevation = 0;
    m_elevatedCount = 0;
}

ThingPtr Tile::getThing(int index) const
{
    if (index < 0 || index >= getThingCount())
        return nullptr;
    if (m_things.holdsRecords())
        makeObjects();
    return m_things[static_cast<size_t>(index)];
}

int Tile::getThingStackPos(const ThingPtr& thing) const
{
    const auto it = std::find(m_things.begin(), m_things.end(), thing);
    return it == m_things.end() ? -1 : static_cast<int>(it - m_things.begin());
}

[[gnu::flatten]] void Tile::addWalkingCreature(const CreaturePtr& creature)
{
    if (!creature)
        return;
    notePathChange();
    if (m_walkingCreatures.empty())
        noteWalkersCome();
    m_walkingCreatures.push_back(creature);
    addCreatureFlags(*creature);
}

[[gnu::flatten]] void Tile::addWalkingCreature(CreaturePtr&& creature)
{
    if (!creature)
        return;
    notePathChange();
    const Creature& listed = *creature;
    if (m_walkingCreatures.empty())
        noteWalkersCome();
    m_walkingCreatures.push_back(std::move(creature));
    addCreatureFlags(listed);
}

void Tile::removeWalkingCreature(const CreaturePtr& creature)
{
    const auto it = std::find(m_walkingCreatures.begin(), m_walkingCreatures.end(), creature);
    if (it == m_walkingCreatures.end())
        return;
    notePathChange();
    m_walkingCreatures.erase(it);
    if (m_walkingCreatures.empty())
        noteWalkersGone();
    rebuildFlags();
}

CreaturePtr Tile::takeWalkingCreature(const Creature& creature)
{
    const auto it = std::find_if(m_walkingCreatures.begin(), m_walkingCreatures.end(),
                                 [&creature](const CreaturePtr& each) { return each.get() == &creature; });
    if (it == m_walkingCreatures.end())
        return nullptr;
    notePathChange();
    CreaturePtr taken = std::move(*it);
    m_walkingCreatures.erase(it);
    if (m_walkingCreatures.empty())
        noteWalkersGone();
    rebuildWalkerFlags();
    return taken;
}

EffectPtr Tile::getEffect(uint16_t id) const
{
    if (!m_extras)
        return nullptr;
    for (const EffectPtr& effect : m_extras->effects)
        if (effect->getId() == id)
            return effect;
    return nullptr;
}

const std::vector<EffectPtr>& Tile::getEffects() const
{
    return m_extras ? m_extras->effects : NoEffects;
}

const std::vector<TilePtr>& Tile::getRedrawTiles() const
{
    return m_redrawTiles ? *m_redrawTiles : NoTiles;
}

void Tile::registerTexts()
{
    auto self = std::static_pointer_cast<Tile>(shared_from_this());
    g_dispatcher.scheduleEvent([self] { tileLookup().addTileWithTexts(self); }, g_game.getServerBeat());
}

Tile::Extras& Tile::extras()
{
    if (!m_extras)
        m_extras = std::make_unique<Extras>();
    return *m_extras;
}

void Tile::setFill(const Color& color)
{
    if (color == getFill())
        return;
    extras().fill = color;
}

const Color& Tile::getFill() const
{
    return m_extras ? m_extras->fill : NoFill;
}

void Tile::setText(const std::string& text, const Color& color)
{
    StaticTextPtr& own = extras().text;
    if (!own) {
        own = StaticText::create();
        registerTexts();
    }
    own->setText(text);
    own->setColor(color);
}

std::string Tile::getText() const
{
    return m_extras && m_extras->text ? m_extras->text->getText() : std::string();
}

void Tile::setTimer(int milliseconds, const Color& color)
{
    if (milliseconds > MaxTimerMs) {
        g_logger.warning("Max tile timer value is 300000 (300s)!");
        return;
    }
    Extras& own = extras();
    own.timerEnd = g_clock.millis() + milliseconds;
    if (!own.timerText) {
        own.timerText = StaticText::create();
        registerTexts();
    }
    own.timerText->setColor(color);
}

int Tile::getTimer() const
{
    if (!m_extras || !m_extras->timerText)
        return 0;
    return static_cast<int>(std::max<int64_t>(0, m_extras->timerEnd - g_clock.millis()));
}

void Tile::select(TileSelectType type)
{
    if (m_things.holdsRecords())
        makeObjects();
    m_selectType = type;
    if (type == TileSelectUse && !m_things.empty())
        pickHighlight(TileSelectUse);
    markHighlighted(Yellow);
}

void Tile::unselect()
{
    m_selectType = TileSelectNone;
    markHighlighted(White);
}

void Tile::markHighlighted(const Color& color)
{
    // Records are never marked: only their items can be.
    if (m_highlightIndex >= 0 && static_cast<size_t>(m_highlightIndex) < m_things.size())
        m_things[static_cast<size_t>(m_highlightIndex)]->setMarkedColor(color);
}

[[gnu::flatten]] bool Tile::pickHighlight(TileSelectType mode)
{
    if (m_things.holdsRecords())
        makeObjects();
    m_highlightIndex = -1;
    const bool use = mode == TileSelectUse;
    const int top = getThingCount() - 1;
    auto found = [this](int index) {
        m_highlightIndex = static_cast<int8_t>(index);
        if (m_selectType != TileSelectNone)
            markHighlighted(Yellow);
        return true;
    };

    // The top creature's place, found without a copy of it (each copy is a
    // locked step, and every move passes here twice): a walker alone marks
    // nothing.
    if (hasFlag(HasCreature)) {
        int localPlayer = -1;
        for (int i = 0; i <= top; ++i) {
            const Thing& thing = *m_things[static_cast<size_t>(i)];
            if (thing.isItemKind() || !thing.isCreature())
                continue;
            if (!thing.isLocalPlayer())
                return found(i);
            if (localPlayer == -1)
                localPlayer = i;
        }
        if (localPlayer != -1 || !m_walkingCreatures.empty())
            return found(localPlayer);
    }

    if (hasFlag(HasCommonItem)) {
        for (int i = 0; i <= top; ++i) {
            const ThingPtr& thing = m_things[static_cast<size_t>(i)];
            // An item is never a creature: no virtual call for most of a stack.
            if (!thing->isItemKind() && thing->isCreature())
                continue;
            // A thing without a type is common but never drawn.
            const ThingType* type = thing->getRawThingType();
            if (!type || (type->getFlags() & 0xF) != 0 || !thing->canDrawAs(*type))
                continue;
            if (!use && !lookStopsAt(*thing, *type))
                continue;
            return found(i);
        }
    }

    bool onTopRule = hasFlag(HasOnTop);
    if (hasFlag(HasOnBottom)) {
        for (int i = top; i >= 0; --i) {
            const ThingPtr& thing = m_things[static_cast<size_t>(i)];
            if (!thing->isOnBottom() || !thing->canDraw(Color::white))
                continue;
            if (!use && (thing->isIgnoreLook() || thing->isFluidContainer()))
                continue;
            return found(i);
        }
        if (!onTopRule) {
            if (use)
                return found(top);
            return false;
        }
    }

    if (onTopRule && !m_things.empty()) {
        for (int i = top; i >= 0 && m_things[static_cast<size_t>(i)]->isOnTop(); --i) {
            const ThingPtr& thing = m_things[static_cast<size_t>(i)];
            if (!thing->canDraw(Color::white))
                continue;
            if (use || (!thing->isIgnoreLook() && thing->hasLensHelp()))
                return found(i);
        }
        if (use)
            return found(top);
        return false;
    }

    if (use && top >= 0)
        return found(top);
    return false;
}

void Tile::setThingFlags(const ThingPtr& thing)
{
    const Thing& t = *thing;
    if (t.isEffect()) {
        const ThingType* type = t.getRawThingType();
        const uint64_t bits = type ? type->getFlags() : 0;
        if ((bits >> 22 & 1) != 0)
            m_flags |= HasLight;
        if ((bits >> 25 & 1) != 0)
            m_flags |= HasDisplacement;
        return;
    }
    if (t.isCreature()) {
        addCreatureFlags(t);
        return;
    }
    addStackFlags(t.getRawThingType(), t.isItem());
}

void Tile::addCreatureFlags(const Thing& creature)
{
    // The ground and stack-order bits never hold for a creature, and its
    // light is its own, not only its type's.
    const ThingType* type = creature.getRawThingType();
    const uint64_t bits = type ? type->getFlags() : 0;
    const auto has = [bits](int bit) { return (bits >> bit & 1) != 0; };
    uint32_t flags = m_flags | HasCreature;
    if (static_cast<const Creature&>(creature).hasLightWith(type))
        flags |= HasLight;
    if (has(25))
        flags |= HasDisplacement;
    if (has(27) && !g_gameHook.getFeature(Kvc::GameMapDontCorrectCorpse))
        flags |= HasCorpseToCorrect;
    if (m_elevatedCount != 0)
        flags |= StackedOnElevation;
    if (has(32))
        flags |= HasIgnoreLook;
    const int width = type ? type->getWidth() : 1;
    const int height = type ? type->getHeight() : 1;
    m_flags = flags | sizeFlags(width, height);
}

uint32_t Tile::sizeFlags(int width, int height)
{
    uint32_t flags = 0;
    if (height > 1)
        flags |= height > 2 ? HasTallThing | HasVeryTallThing : HasTallThing;
    if (width > 1)
        flags |= width > 2 ? HasWideThing | HasVeryWideThing : HasWideThing;
    return flags;
}

// What a thing of a type with this flag word and size brings to its tile,
// but for the flags that hang on the stack below it or on a feature.
uint32_t Tile::typeFlagsOf(uint64_t bits, int width, int height, bool typed, bool item)
{
    const auto has = [bits](int bit) { return (bits >> bit & 1) != 0; };
    const int area = typed ? width * height : 0;
    const int sizeSum = typed ? width + height : 0;
    uint32_t flags = sizeFlags(width, height);
    const auto set = [&flags](bool on, uint32_t flag) { flags |= on ? flag : 0u; };
    set(has(22), HasLight);
    set(has(25), HasDisplacement);
    set((bits & 0xF) == 0, HasCommonItem);
    set(has(3), HasOnTop);
    set(has(1) && area == 1, HasSmallBorder);
    set(has(1) && sizeSum == 4, HasLargeBorder);
    if (has(2)) {
        flags |= HasOnBottom;
        set(has(19), HasHookSouthBottom);
        set(has(20), HasHookEastBottom);
    }
    set(has(32), HasIgnoreLook);
    if (item) {
        set(!typed || area != 1 || has(26) || has(25), HasLargeOrOffsetThing);
        set(width > 1 && height > 1, HasLargeItem);
        set(has(13), NotWalkable);
        set(has(16), NotPathable);
        set(has(15), BlocksProjectile);
        set(has(31), HasFullGround);
    }
    return flags;
}

namespace {

// The item flags of the types last seen on this thread, a slot for each by
// its address: a map holds few kinds of item, and each of its thousands of
// items would work the same word out again. A slot is checked against the
// type's flag word and size, from which alone the flags follow.
struct ItemFlagsMemo
{
    // No type has every flag bit.
    uint64_t bits{ ~0ull };
    uint64_t size{ ~0ull };
    uint32_t flags{ 0 };
};

constexpr size_t ItemFlagsMemos = 64;
constinit thread_local std::array<ItemFlagsMemo, ItemFlagsMemos> t_itemFlags{};

}

uint32_t Tile::itemFlagsOf(const ThingType& type)
{
    const uint64_t bits = type.getFlags();
    const int width = type.getWidth();
    const int height = type.getHeight();
    const uint64_t size = uint64_t{ static_cast<uint32_t>(width) } << 32 | static_cast<uint32_t>(height);
    // Types lie apart by more than 64 bytes.
    ItemFlagsMemo& memo = t_itemFlags[reinterpret_cast<uintptr_t>(&type) >> 6 & (ItemFlagsMemos - 1)];
    if (memo.bits != bits || memo.size != size) [[unlikely]]
        memo = { bits, size, typeFlagsOf(bits, width, height, true, true) };
    return memo.flags;
}

void Tile::addStackFlags(const ThingType* type, bool item)
{
    // The type's flag word is read once: each of the thing's own tests would
    // look its type up again.
    const uint64_t bits = type ? type->getFlags() : 0;
    uint32_t flags = m_flags;
    if (item && type) {
        flags |= itemFlagsOf(*type);
    } else {
        const int width = type ? type->getWidth() : 1;
        const int height = type ? type->getHeight() : 1;
        flags |= typeFlagsOf(bits, width, height, type != nullptr, item);
    }
    if ((bits & (CorpseBit | ElevationBit)) != 0) [[unlikely]] {
        if ((bits & CorpseBit) != 0 && !g_gameHook.getFeature(Kvc::GameMapDontCorrectCorpse))
            flags |= HasCorpseToCorrect;
        if (m_elevatedCount != 0)
            flags |= StackedOnElevation;
        if (item && (bits & ElevationBit) != 0)
            ++m_elevatedCount;
    } else if (m_elevatedCount != 0) {
        flags |= StackedOnElevation;
    }
    m_flags = flags;
}

// Flattened like appendItems: a pass over a stack is mostly flag work.
[[gnu::flatten]] void Tile::rebuildFlags()
{
    if ((m_itemFlags & ItemFlagsKnown) == 0)
        takeItemFlags();
    m_flags = m_itemFlags & ~(ItemFlagsKnown | ItemHasCorpse);
    if ((m_itemFlags & ItemHasCorpse) != 0 && !g_gameHook.getFeature(Kvc::GameMapDontCorrectCorpse))
        m_flags |= HasCorpseToCorrect;
    m_firstCreatureIndex = -1;
    m_lastCreatureIndex = -1;
    // A creature is stacked on elevation when an elevated item lies below
    // it: the count runs up the stack only when there is one at all.
    const bool elevated = m_itemElevatedCount != 0;
    m_elevatedCount = 0;
    for (size_t i = 0; i < m_things.size(); ++i) {
        const Thing& thing = *m_things[i];
        const bool creature = !thing.isItemKind() && thing.isCreature();
        if (!creature) {
            if (elevated && (thing.isItemKind() || thing.isItem())) {
                const ThingType* type = thing.getRawThingType();
                if (type && (type->getFlags() & ElevationBit) != 0)
                    ++m_elevatedCount;
            }
            continue;
        }
        if (m_firstCreatureIndex == -1)
            m_firstCreatureIndex = static_cast<int16_t>(i);
        m_lastCreatureIndex = static_cast<int16_t>(i);
        addCreatureFlags(thing);
    }
    m_elevatedCount = m_itemElevatedCount;
    // Creatures still walking across count as creatures here too.
    if (!m_walkingCreatures.empty())
        m_flags |= HasCreature;
}

// The stack's items keep their places: only the creatures' range is looked
// at, and narrowed to the creatures in it; without an elevated item none of
// them is stacked on elevation.
void Tile::rebuildWalkerFlags()
{
    if ((m_itemFlags & ItemFlagsKnown) == 0 || m_itemElevatedCount != 0) {
        rebuildFlags();
        return;
    }
    m_flags = m_itemFlags & ~(ItemFlagsKnown | ItemHasCorpse);
    if ((m_itemFlags & ItemHasCorpse) != 0 && !g_gameHook.getFeature(Kvc::GameMapDontCorrectCorpse))
        m_flags |= HasCorpseToCorrect;
    m_elevatedCount = 0;
    int16_t first = -1;
    int16_t last = -1;
    for (int16_t i = m_firstCreatureIndex; i >= 0 && i <= m_lastCreatureIndex; ++i) {
        const Thing& thing = *m_things[static_cast<size_t>(i)];
        if (thing.isItemKind() || !thing.isCreature())
            continue;
        if (first == -1)
            first = i;
        last = i;
        addCreatureFlags(thing);
    }
    m_firstCreatureIndex = first;
    m_lastCreatureIndex = last;
    if (!m_walkingCreatures.empty())
        m_flags |= HasCreature;
}

void Tile::takeItemFlags()
{
    m_flags = 0;
    m_elevatedCount = 0;
    bool corpse = false;
    for (const ItemRecord& record : m_things.records()) {
        const ThingType* type = itemRecordType(record);
        corpse |= type && (type->getFlags() & CorpseBit) != 0;
        addStackFlags(type, true);
    }
    for (size_t i = 0; i < m_things.size(); ++i) {
        const Thing& thing = *m_things[i];
        if (!thing.isItemKind() && thing.isCreature())
            continue;
        const ThingType* type = thing.getRawThingType();
        corpse |= type && (type->getFlags() & CorpseBit) != 0;
        addStackFlags(type, thing.isItemKind() || thing.isItem());
    }
    m_itemFlags = (m_flags & ~static_cast<uint32_t>(HasCorpseToCorrect)) | ItemFlagsKnown | (corpse ? ItemHasCorpse : 0u);
    m_itemElevatedCount = m_elevatedCount;
}

void Tile::recomputeDrawElevation()
{
    m_drawElevation = 0;
    for (const ThingPtr& thing : m_things)
        if (thing->hasElevation())
            m_drawElevation = cappedElevation(m_drawElevation + thing->getElevation());
}

void Tile::renumber()
{
    for (size_t i = 0; i < m_things.size(); ++i)
        m_things[i]->setStackPos(static_cast<int8_t>(i));
}

void Tile::raise(std::string_view event, const ThingPtr& thing)
{
    if (g_game.isTileThingLuaCallback())
        callLuaField(event, thing->asLuaObject());
}
