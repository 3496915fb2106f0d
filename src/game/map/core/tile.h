#pragma once

#include "app/util/color.h"
#include "app/util/point.h"
#include "game/objects/attachableobject.h"
#include "game/base/declarations.h"
#include "game/map/core/thinglist.h"
#include "game/base/position.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class Effect;
class Item;
class LightSink;
class StaticText;
class ThingType;
enum DrawOrder : uint8_t;
struct AwareRange;
struct MapPlacement;
struct MinimapTileSource;
struct RecordTraits;
class RecordTraitsTable;
using EffectPtr = std::shared_ptr<Effect>;
using ItemPtr = std::shared_ptr<Item>;
using StaticTextPtr = std::shared_ptr<StaticText>;

enum TileSelectType : uint8_t
{
    TileSelectNone = 0,
    TileSelectLook = 1,
    TileSelectUse = 2
};

enum TileThingFlags : uint32_t
{
    HasFullGround = 1u << 0,
    NotWalkable = 1u << 1,
    NotPathable = 1u << 2,
    HasLargeOrOffsetThing = 1u << 3,
    BlocksProjectile = 1u << 4,
    HasDisplacement = 1u << 5,
    HasLight = 1u << 9,
    HasTallThing = 1u << 10,
    HasWideThing = 1u << 11,
    HasVeryTallThing = 1u << 12,
    HasVeryWideThing = 1u << 13,
    HasLargeItem = 1u << 14,
    HasHookEastBottom = 1u << 15,
    HasHookSouthBottom = 1u << 16,
    HasCreature = 1u << 17,
    HasCommonItem = 1u << 18,
    HasOnTop = 1u << 19,
    HasOnBottom = 1u << 20,
    HasSmallBorder = 1u << 21,
    HasLargeBorder = 1u << 22,
    StackedOnElevation = 1u << 23,
    HasIgnoreLook = 1u << 24,
    HasCorpseToCorrect = 1u << 25
};

// One square of the map on one floor: its things in stack order (ground
// first) with a summary of their flags, the creatures walking across it,
// its magic effects, texts and highlight. Processing thread only, except
// that the light and text passes read it while nothing changes it.
class Tile : public AttachableObject
{
public:
    // Room for two in the tile itself: a creature's first crossing of a
    // tile allocates nothing.
    using WalkingCreatures = boost::container::small_vector<CreaturePtr, 2>;

    // The bytes of a tile that a frame's draw of a plain one reads: from
    // its base's effects to its walkers' count. Tiles are laid out so that
    // these fall on three cache lines.
    static constexpr size_t DrawnBegin = 40;
    static constexpr size_t DrawnEnd = 232;

    explicit Tile(const Position& position);
    ~Tile() override;

    bool isTile() const override { return true; }

    // Stack position 255 or negative places the thing by its kind; -2 puts
    // it after its equals.
    void addThing(const ThingPtr& thing, int stackPos) { addThing(thing, stackPos, ThingPtr()); }
    // The stack keeps `reference`, when one is given (a reference to the
    // thing itself, as removeThing hands one back), rather than a new one.
    void addThing(const ThingPtr& thing, int stackPos, ThingPtr&& reference);
    // Unmarked items onto an empty stack in order, as addThing at the
    // stack's end would put them one by one, with the highlight picked
    // once; the tile takes them over. False, and nothing done, when that
    // would not hold: things on the stack, a script watching them, or more
    // than the configured height.
    bool appendItems(std::span<ItemPtr> items);
    // Plain items read as records (id and count) the same way, kept as
    // records, their patterns filled in, until something asks for a thing
    // of the stack; false, and nothing done, where appendItems would refuse
    // or the tile is selected, or more than a list's room for records.
    bool appendRecords(std::span<ItemRecord> records);
    bool removeThing(const ThingPtr& thing) { return removeThing(thing, nullptr); }
    // With `taken`, the reference the stack held is handed back there.
    bool removeThing(const ThingPtr& thing, ThingPtr* taken);
    void clean();
    // Whether clean() runs no script: no widget to detach, no creature to
    // tell and no script watching the stack.
    bool cleansQuietly() const;
    // Nothing but the map's slot can tell this empty tile from a new one:
    // no script saw it, nothing hangs on it, no text, walker or effect.
    bool isReusable() const
    {
        return isEmpty() && m_walkingCreatures.empty() &&
               (!m_extras || (m_extras->effects.empty() && !m_extras->text && !m_extras->timerText)) && isUndecorated() &&
               !hasScriptState();
    }
    // Back to the state of a tile just made at the position. Only for a
    // tile that nothing but the map holds: no one sees it move.
    void resetForReuse(const Position& position)
    {
        notePathChange();
        // Walkers count by floor; a reused tile has none, but a count must never lag.
        if (!m_walkingCreatures.empty()) [[unlikely]] {
            noteWalkersGone();
            m_position = position;
            noteWalkersCome();
        }
        m_position = position;
        m_itemFlags &= ~ItemFlagsKnown;
        m_redrawTiles.reset();
        // Kept, not freed: a reused tile had no text or effect, at most a fill.
        if (m_extras) {
            m_extras->fill = Color(0.0f, 0.0f, 0.0f, 0.0f);
            m_extras->timerEnd = 0;
        }
        m_completelyCoveredCache = 0;
        m_completelyCoveredComputed = 0;
        m_coveredCache = 0;
        m_coveredComputed = 0;
        m_flags = 0;
        m_lastDrawDest = Point();
        m_drawElevation = 0;
        m_elevatedCount = 0;
        m_firstCreatureIndex = -1;
        m_lastCreatureIndex = -1;
        m_highlightIndex = -1;
        m_selectType = TileSelectNone;
        m_drawTopAndCreatures = true;
    }
    // For a tile that cleans quietly: when its stack is records alone and
    // nothing else would keep it from reuse once emptied, what clean() and
    // then resetForReuse() leave; false, and nothing done, otherwise.
    bool renewQuietRecords(const Position& position)
    {
        if (!m_things.holdsRecords() || !m_walkingCreatures.empty() ||
            (m_extras && (!m_extras->effects.empty() || m_extras->text || m_extras->timerText)) || !isUndecorated() ||
            hasScriptState())
            return false;
        m_things.clearRecords();
        resetForReuse(position);
        return true;
    }
    ThingPtr getThing(int index) const;
    // The things, made from the records first if the tile holds them.
    const ThingList& getThings() const
    {
        if (m_things.holdsRecords())
            makeObjects();
        return m_things;
    }
    int getThingStackPos(const ThingPtr& thing) const;
    int getThingCount() const { return static_cast<int>(m_things.size() + m_things.records().size()); }
    bool isEmpty() const { return m_things.empty() && !m_things.holdsRecords(); }
    // Whether the stack is plain items kept as records, which no one holds yet.
    bool holdsRecords() const { return m_things.holdsRecords(); }
    // The ids of the stack's items, bottom first, without making one of a record.
    void appendItemIds(boost::container::small_vector_base<uint16_t>& ids) const;
    const Position& getPosition() const { return m_position; }

    void addWalkingCreature(const CreaturePtr& creature);
    // Lists the creature with the reference handed over: no count changes.
    void addWalkingCreature(CreaturePtr&& creature);
    void removeWalkingCreature(const CreaturePtr& creature);
    // Unlists the creature and hands back the reference the list held;
    // null when it was not listed.
    CreaturePtr takeWalkingCreature(const Creature& creature);
    const WalkingCreatures& getWalkingCreatures() const { return m_walkingCreatures; }
    // False when no tile of the floor has walkers: a draw that asks each
    // square about its neighbour's walkers skips the floors without any.
    static bool mayHaveWalkersOn(uint8_t z);
    EffectPtr getEffect(uint16_t id) const;
    const std::vector<EffectPtr>& getEffects() const;

    void setText(const std::string& text, const Color& color);
    std::string getText() const;
    void setTimer(int milliseconds, const Color& color);
    int getTimer() const;
    void setFill(const Color& color);
    const Color& getFill() const;

    void select(TileSelectType type);
    // Chooses the thing a selection in this mode highlights.
    bool pickHighlight(TileSelectType mode);
    void unselect();
    bool isSelected() const { return m_selectType != TileSelectNone; }
    TileSelectType getSelectType() const { return m_selectType; }
    int getHighlightIndex() const { return m_highlightIndex; }

    uint32_t getFlags() const { return m_flags; }
    bool hasFlag(uint32_t flag) const { return (m_flags & flag) != 0; }
    uint8_t getElevatedCount() const { return m_elevatedCount; }
    uint8_t getDrawElevation() const { return m_drawElevation; }
    int getFirstCreatureIndex() const { return m_firstCreatureIndex; }
    int getLastCreatureIndex() const { return m_lastCreatureIndex; }
    const Point& getLastDrawDest() const { return m_lastDrawDest; }
    bool drawsTopAndCreatures() const { return m_drawTopAndCreatures; }
    const std::vector<TilePtr>& getRedrawTiles() const;
    // Where the map's list of creature squares last had this tile: a hint
    // the map checks before it trusts it.
    uint32_t getCreatureEntryHint() const { return m_creatureEntryHint; }
    void setCreatureEntryHint(uint32_t index) { m_creatureEntryHint = static_cast<uint16_t>(std::min<uint32_t>(index, 0x7FFF)); }

    // Queries of the stack.
    ThingPtr getTopThing() const;
    ThingPtr getTopLookThing() const;
    ThingPtr getTopUseThing() const;
    ThingPtr getTopMoveThing() const;
    ThingPtr getTopMultiUseThing() const;
    CreaturePtr getTopCreature(bool checkAround) const;
    std::vector<CreaturePtr> getCreatures() const;
    void appendCreatures(std::vector<CreaturePtr>& list) const;
    std::vector<ItemPtr> getItems() const;
    ItemPtr getGround() const;
    int getGroundSpeed() const;
    uint8_t getMinimapColorByte() const;
    // The colour, walkability and ground speed the minimap keeps of the
    // square, as the queries above give them, in one walk of the stack.
    MinimapTileSource getMinimapSource() const;
    bool isWalkable(bool ignoreCreatures = false) const;
    // isWalkable and getGroundSpeed in one look at the stack's bottom: a
    // route search asks both of every square it reaches.
    bool isWalkableAtSpeed(bool ignoreCreatures, int& groundSpeed) const;
    bool isPathable() const { return !hasFlag(NotPathable); }
    // A route search keeps what it read of the square while this stays
    // set; the tile's next change clears it and tells the map.
    void keepPathSquare() const { m_pathKept = 1; }
    bool isFullGround() const { return hasFlag(HasFullGround); }
    bool isLookPossible() const { return !hasFlag(BlocksProjectile); }
    bool hasCreatures() const { return hasFlag(HasCreature); }
    bool hasElevation(int count = 1) const { return m_elevatedCount >= count; }
    bool hasFloorChange() const;
    bool isFullyOpaque() const;
    bool hasLoadingThing() const;
    bool hasBlockingCreature() const;
    bool hasLargeGround(bool ignoreBorder = false) const;
    bool hasSingleSizeGround() const;
    bool isClickable() const;
    bool canShoot(int distance) const;
    bool blocksFloorView(bool anyBottom) const;
    bool isCovered(int8_t firstFloor);
    bool isCompletelyCovered(uint8_t firstFloor, bool resetCache);

    // Drawing.
    bool adjustDrawFlags(int& flags, const Position& camera, const AwareRange& range) const;
    void collectRedrawTiles();
    void draw(const MapPlacement& placement, const Point& dest, int flags, LightSink* lightView);
    void drawLight(const MapPlacement& placement, const Point& dest, LightSink* lightView);
    void drawTexts(Point dest);

    // Not ground, border, on-bottom, on-top or a creature.
    static bool isCommonThing(const Thing& thing);
    // What a record of the type brings to a tile: for an id of the lists;
    // (nullptr, 0) for one past them.
    static RecordTraits recordTraitsOf(const ThingType* type, uint16_t id);

private:
    // A running elevation sum kept in 8 bits and held to the configured cap.
    static uint8_t cappedElevation(int sum);
    void addEffect(const EffectPtr& effect);
    void setThingFlags(const ThingPtr& thing);
    void addCreatureFlags(const Thing& creature);
    // What a thing of the type, not a creature, brings to the flags.
    void addStackFlags(const ThingType* type, bool item);
    static uint32_t sizeFlags(int width, int height);
    static uint32_t typeFlagsOf(uint64_t bits, int width, int height, bool typed, bool item);
    static uint32_t itemFlagsOf(const ThingType& type);
    void dropItems();
    // The records become their items, in stack order and placed as
    // appendItems places them; the tile holds objects only from then on.
    // Processing thread only: draws read the records meanwhile.
    void makeObjects() const;
    // appendRecords for any records, once it has accepted them.
    [[gnu::noinline]] void putRecords(std::span<ItemRecord> records, RecordTraitsTable& table);
    [[gnu::noinline]] int lookHighlightOfRecords(RecordTraitsTable& table) const;
    void keepMinimapOfRecords(const RecordTraits& bottom, uint8_t color, uint32_t edition);
    // getMinimapSource's longer ways, apart so that a record tile's is short.
    [[gnu::noinline]] MinimapTileSource minimapSourceOfRecords() const;
    [[gnu::noinline]] MinimapTileSource minimapSourceOfThings() const;
    void drawRecord(const ItemRecord& record, ThingType* type, uint32_t bits, Point dest, int flags, uint8_t& elevation,
                    LightSink* lightView, DrawOrder standing);
    template<bool Records>
    void drawStack(const MapPlacement& placement, const Point& dest, int flags, LightSink* lightView);
    void rebuildFlags();
    void notePathChange() const
    {
        if (m_pathKept) [[unlikely]]
            forgetPathSquare();
    }
    [[gnu::noinline]] void forgetPathSquare() const;
    // The floor's count of tiles with walkers, as the list fills or empties.
    void noteWalkersCome() const;
    void noteWalkersGone() const;
    // rebuildFlags for a walker's coming or going: the stack stands as it was.
    void rebuildWalkerFlags();
    // The share of the things but creatures, as rebuildFlags would find it.
    void takeItemFlags();
    void recomputeDrawElevation();
    void renumber();
    void markHighlighted(const Color& color);
    void registerTexts();
    void raise(std::string_view event, const ThingPtr& thing);

    void drawThing(const ThingPtr& thing, Point dest, int flags, uint8_t& elevation, LightSink* lightView);
    // With the thing's type and stack bits already read, the pool's order
    // standing at `standing`, where the draw leaves it.
    void drawThing(const ThingPtr& thing, ThingType* type, uint32_t bits, Point dest, int flags, uint8_t& elevation,
                   LightSink* lightView, DrawOrder standing);
    void drawWalkingCreature(const MapPlacement& placement, const CreaturePtr& creature, const Point& dest, int flags,
                             LightSink* lightView);
    void drawCreatures(const MapPlacement& placement, const Point& dest, int flags, bool redraw, uint8_t& elevation,
                       LightSink* lightView);
    void drawTop(const Point& dest, int flags, bool redraw);
    bool isDiagonalPassThrough(const CreaturePtr& creature) const;
    // No creature of the stack that can be seen blocks the way.
    bool creaturesLetPass() const;

    // What few tiles ever carry, made on first use and kept for the tile's
    // life: a description walks thousands of tiles that have none of it.
    struct Extras
    {
        std::vector<EffectPtr> effects;
        StaticTextPtr timerText;
        StaticTextPtr text;
        Color fill{ 0.0f, 0.0f, 0.0f, 0.0f };
        int64_t timerEnd{ 0 };
    };
    Extras& extras();

    // What the minimap reads of a stack of records, worked out as they are
    // put down, with the low half of the types' edition then; in the room
    // the base leaves.
    uint16_t m_recordsEdition{ 0 };
    uint16_t m_recordsGroundSpeed{ 0 };
    uint8_t m_recordsColor{ 255 };
    bool m_recordsOnGround{ false };
    // The fields a description reads and writes of each square come first,
    // its stack beside them; the walkers' inline room, seldom used, last.
    std::unique_ptr<Extras> m_extras;
    std::unique_ptr<std::vector<TilePtr>> m_redrawTiles;
    uint32_t m_flags{ 0 };
    Position m_position;
    uint8_t m_drawElevation{ 0 };
    uint8_t m_elevatedCount{ 0 };
    int16_t m_firstCreatureIndex{ -1 };
    int16_t m_lastCreatureIndex{ -1 };
    int8_t m_highlightIndex{ -1 };
    TileSelectType m_selectType{ TileSelectNone };
    bool m_drawTopAndCreatures{ true };
    // In the room before the stack, which the fields above leave free.
    uint8_t m_itemElevatedCount{ 0 };
    uint16_t m_creatureEntryHint : 15 { 0 };
    // Beside the hint: the tile has no byte left.
    mutable uint16_t m_pathKept : 1 { 0 };
    // What the stack's things but its creatures give, without the corpse
    // flag (it hangs on a feature), and the two marks below; with the count
    // above of the elevated ones: a creature's coming and going leaves it
    // as it is, so a step rebuilds the flags from the few creatures alone.
    uint32_t m_itemFlags{ 0 };
    static constexpr uint32_t ItemFlagsKnown = 1u << 31;
    static constexpr uint32_t ItemHasCorpse = 1u << 30;
    // Records or things: made from the records on the first request for a thing.
    mutable ThingList m_things;
    uint32_t m_completelyCoveredCache{ 0 };
    uint32_t m_completelyCoveredComputed{ 0 };
    uint32_t m_coveredCache{ 0 };
    uint32_t m_coveredComputed{ 0 };
    Point m_lastDrawDest;
    WalkingCreatures m_walkingCreatures;
};
