#pragma once

#include "app/util/color.h"
#include "app/util/light.h"
#include "app/util/size.h"
#include "game/map/core/mapblock.h"
#include "game/base/mapplacement.h"
#include "game/map/core/maptilelookup.h"
#include "game/map/core/pathfindresult.h"
#include "game/map/view/mapview.h"
#include "game/map/core/tileservices.h"

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

class AnimatedText;
class AttachableObject;
class Item;
class Missile;
class StaticText;
class UIMap;
class UIWidget;
struct ItemRecord;
struct MinimapSquareUpdate;

// The described part of the world: tiles in blocks on every floor around the
// central position, what stands on them, the creatures known by id and the
// views to tell of changes. Processing thread only.
class Map : public TileServices
{
public:
    using ItemsByPosition = boost::unordered_flat_map<Position, std::shared_ptr<Item>, Position::Hasher>;

    Map();
    ~Map() override;
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    // Makes the floors, takes the default aware range and installs this map
    // as the game model's and the tiles' map.
    void init();
    void shutdown();

    // Every lookup of a missing or invalid tile answers this empty reference.
    static const TilePtr& nullTile() { return s_nullTile; }

    // Always a new tile; an older one in the slot leaves the map.
    const TilePtr& createTile(const Position& position);
    // The tile in the slot, created when there is none.
    const TilePtr& acquireTile(const Position& position);
    TilePtr getTile(const Position& position) const override
    {
        // An empty slot answers a fresh null: the slot is not copied.
        const TilePtr& tile = tileAt(position);
        return tile ? tile : TilePtr();
    }
    TilePtr getProcessingTile(const Position& position) const override { return processingTileAt(position); }
    int getGroundSpeedAt(const Position& position) const override { return getTileGroundSpeed(processingTileAt(position)); }
    // getTile without taking a reference. Inline: the map's most frequent call.
    const TilePtr& tileAt(const Position& position) const
    {
        // The floors made at init bound z, as Position::isValid would.
        if (static_cast<uint32_t>(position.x) > 65534 || static_cast<uint32_t>(position.y) > 65534 || position.z >= m_floorCount)
            return s_nullTile;
        const MapBlock* block = m_floors[position.z].findBlock(MapBlock::keyOf(position));
        return block ? block->tiles[MapBlock::slotOf(position)] : s_nullTile;
    }
    // tileAt for the processing thread's own lookups.
    const TilePtr& processingTileAt(const Position& position) const { return tileAt(position); }
    void cleanTile(const Position& position);
    // cleanTile, then addItemRecords from stack position 0, as one step:
    // the tile the clean would give to the spares and the records take
    // straight back stays in its slot. False, and nothing done, where the
    // clean may run a script (the records were read before it) or the
    // square is off the map.
    bool replaceWithRecords(const Position& position, std::span<ItemRecord> records);
    // While one is open (they nest), the static texts of the squares
    // cleaned go in one text task when the outermost closes, instead of
    // one task per square, and each square changed brings the minimap up
    // to date once then, not once per thing.
    class DescriptionBatch
    {
    public:
        explicit DescriptionBatch(Map& map);
        ~DescriptionBatch();
        DescriptionBatch(const DescriptionBatch&) = delete;
        DescriptionBatch& operator=(const DescriptionBatch&) = delete;

    private:
        Map& m_map;
    };
    // A negative floor collects every floor.
    std::vector<TilePtr> getTiles(int8_t floor) const;
    size_t getBlockCount(uint8_t floor) const;
    // What findPath keeps of the square beside its block (PathSquares), 0 when nothing.
    uint16_t getKeptPathSquare(const Position& position) const;

    void setCentralPosition(const Position& position);
    Position getCentralPosition() const override { return m_centralPosition; }
    void applyAwareRange(const AwareRange& range);
    void restoreDefaultAwareRange() override;
    const AwareRange& getAwareRangeCounts() const { return m_awareRange; }
    Point getAwareRangeLeftTop() const override { return { m_awareRange.left, m_awareRange.top }; }
    uint8_t getHighestAwareFloor() const;
    uint8_t getDeepestAwareFloor() const;
    bool isInAwareRange(const Position& position) const { return isInAwareRange(position, m_awareRange); }
    bool isInAwareRange(const Position& position, const AwareRange& range) const;
    void removeUnawareThings();

    // notFinal becomes true when a thing type on the way is still loading.
    bool isCovered(const Position& position, bool& notFinal, uint8_t firstFloor) const;
    bool isCompletelyCovered(const Position& position, bool& notFinal, uint8_t firstFloor) const;
    bool isSightClear(const Position& from, const Position& to) const;
    bool isLookPossible(const Position& position) const;
    int getMinimapColor(const Position& position) const;

    void setWorldLight(const Light& light);
    Light getWorldLight() const override { return m_light; }
    void setWidth(uint16_t width) { m_width = width; }
    void setHeight(uint16_t height) { m_height = height; }
    Size getSize() const { return { m_width, m_height }; }

    void registerMapView(const MapViewPtr& view);
    void unregisterMapView(const MapViewPtr& view);
    const std::vector<MapViewPtr>& getMapViews() const { return m_mapViews; }
    void notifyTileUpdate(const Position& position, const ThingPtr& thing, TileUpdateOperation operation);
    // The game model's form: a creature crossing into a tile.
    void notifyTileUpdate(const Position& position, const ThingPtr& thing, int operation) override
    {
        notifyTileUpdate(position, thing, static_cast<TileUpdateOperation>(operation));
    }
    void notifyCameraMove(const Point& offset) override;

    void addThing(const ThingPtr& thing, const Position& position, int16_t stackPos = -1)
    {
        addThing(thing, position, stackPos, ThingPtr());
    }
    // The tile's stack keeps `reference`, when one is given (what
    // removeThing handed back from the thing's last square), rather than
    // a new one.
    void addThing(const ThingPtr& thing, const Position& position, int16_t stackPos, ThingPtr&& reference);
    // Items just read, placed as addThing would place them one after the
    // other from the stack position given, in one step when the tile is
    // empty.
    void addItems(const Position& position, std::span<std::shared_ptr<Item>> items, int16_t firstStackPos);
    // Plain items read as records, the same way; an empty tile keeps them
    // as records until something asks for its things.
    void addItemRecords(const Position& position, std::span<ItemRecord> records, int16_t firstStackPos);
    bool removeThing(const ThingPtr& thing) override;
    // The same, handing back in `taken` the reference its square held.
    bool removeThing(const ThingPtr& thing, ThingPtr& taken);
    bool removeThingByPos(const Position& position, int16_t stackPos);
    ThingPtr getThing(const Position& position, int16_t stackPos) const;
    // The missiles in flight on a floor, oldest first.
    const std::vector<std::shared_ptr<Missile>>& getFloorMissiles(uint8_t floor) const;

    void storeCreature(const CreaturePtr& creature);
    CreaturePtr getCreatureById(uint32_t id) const;
    void removeCreatureById(uint32_t id);

    std::vector<CreaturePtr> getSpectators(const Position& center, bool multiFloor) const;
    std::vector<CreaturePtr> getSpectatorsInRange(const Position& center, bool multiFloor, int xRange, int yRange) const;
    std::vector<CreaturePtr> getSpectatorsInRangeEx(const Position& center, bool multiFloor, int minXRange, int maxXRange,
                                                    int minYRange, int maxYRange) const;
    // Rows of "1"/"+" (taken), "0"/"-" (left out) and "N", "E", "S", "W"
    // (taken when facing that way), centred on the position.
    std::vector<CreaturePtr> getSpectatorsByPattern(const Position& center, const std::string& pattern, Kvc::Direction direction) const;

    // Stops after max matches (at least one).
    ItemsByPosition findItemsById(uint16_t clientId, uint32_t max) const;

    // A route on one floor over the tiles, and beyond the aware range over
    // the minimap; maxComplexity bounds the nodes looked at.
    std::tuple<std::vector<Kvc::Direction>, Kvc::PathFindResult> findPath(const Position& start, const Position& destination,
                                                                          int maxComplexity, int flags) const;
    // The same into path, whose room a caller searching often keeps: a
    // search of a size met before then allocates nothing.
    Kvc::PathFindResult findPath(const Position& start, const Position& destination, int maxComplexity, int flags,
                                 std::vector<Kvc::Direction>& path) const;
    // The same on a worker over a copy of the start floor; the callback runs
    // on this thread from g_dispatcher.
    void findPathAsync(const Position& start, const Position& destination,
                       std::function<void(const PathFindResultPtr&)> callback) const override;

    // Every position reachable within maxDistance steps, by its text form:
    // (cost, steps, direction of the step into it or -1, predecessor's text).
    using EveryPath = std::map<std::string, std::tuple<int, int, int, std::string>>;
    EveryPath findEveryPath(const Position& start, int maxDistance, const std::map<std::string, std::string>& options) const;

    // Texts over positions. Adding merges into a text already there, in a
    // g_textDispatcher task; nothing is added while texts are not drawn.
    void addAnimatedText(const std::shared_ptr<AnimatedText>& text, const Position& position);
    void addStaticText(const std::shared_ptr<StaticText>& text, const Position& position);
    bool eraseAnimatedText(const std::shared_ptr<AnimatedText>& text) override;
    bool eraseStaticText(const std::shared_ptr<StaticText>& text) override;
    void cleanTexts();
    const std::vector<std::shared_ptr<AnimatedText>>& getAnimatedTexts() const { return m_animatedTexts; }
    const std::vector<std::shared_ptr<StaticText>>& getStaticTexts() const { return m_staticTexts; }

    // Widgets that stay over the map objects they are attached to.
    bool hasAttachedWidget(const std::shared_ptr<UIWidget>& widget) const override;
    void addAttachedWidget(const std::shared_ptr<UIWidget>& widget, const std::shared_ptr<AttachableObject>& owner) override;
    void removeAttachedWidget(const std::shared_ptr<UIWidget>& widget) override { removeAttachedWidgetFromObject(widget); }
    // Destroys the widget; false when it is not attached.
    bool removeAttachedWidgetFromObject(const std::shared_ptr<UIWidget>& widget);
    // Once a frame, on the thread that builds the map pool.
    void placeAttachedWidgets(const MapView& view);
    // The parent of attached widgets: the map widget "gameMapPanel" under
    // the interface root, looked up again once the one found is destroyed.
    std::shared_ptr<UIWidget> getGameMapPanel() const override;

    // The end of a game: no creature, tile, missile or text is left and every
    // attached widget is destroyed.
    void cleanSession() override;
    void clean() { cleanSession(); }

    void setFloatingEffect(bool enabled) { m_floatingEffect = enabled; }
    bool isDrawingFloatingEffects() const { return m_floatingEffect; }

    // An item takes the colour; a creature passes it to the top thing of its tile.
    void colorizeThing(const ThingPtr& thing, const Color& color);
    void removeThingColor(const ThingPtr& thing);
    // The opacity everything is painted with until endGhostMode; NaN changes nothing.
    void beginGhostMode(float opacity);
    void endGhostMode();

private:
    // What is aware of one floor: a rectangle on the central floor.
    struct AwareArea
    {
        bool contains(int32_t x, int32_t y) const { return x >= firstX && x <= lastX && y >= firstY && y <= lastY; }
        // Works the runs out of the bounds and the shift.
        void settle();

        bool any{ false };
        int shift{ 0 };
        int64_t left{ 0 };
        int64_t right{ -1 };
        int64_t top{ 0 };
        int64_t bottom{ -1 };
        // The aware squares of the floor itself: a run of columns by a run
        // of rows, empty when nothing is aware.
        int64_t firstX{ 0 };
        int64_t lastX{ -1 };
        int64_t firstY{ 0 };
        int64_t lastY{ -1 };
    };

    AwareArea awareAreaOf(uint8_t z, const AwareRange& range) const;
    // The tile sweep of removeUnawareThings: every block, or only the squares
    // that left the area swept last and the tiles made outside it since.
    bool sweepEveryBlock(const AwareRange& range);
    bool sweepLeftSquares(const AwareRange& range);
    // Drops the tile of the square when it is not in the area.
    bool dropUnawareTile(const Position& position, const AwareArea& area);
    // Empties the slot of a cleaned tile that holds nothing any more.
    void dropCleanedTile(TilePtr& slot, MapBlock& block);
    // A tile for the empty slot: a spare made new, or one made.
    void fillSlot(TilePtr& slot, MapBlock& block, const Position& position);
    // The static texts of a square cleaned go, now or with the batch.
    void noteCleanedTexts(const Position& position);
    // The records as items, where a tile refuses them as records.
    void addRecordsAsItems(const Position& position, std::span<ItemRecord> records, int16_t firstStackPos);
    // What addItemRecords tells once the tile holds the records.
    void noteRecordsAdded(const Position& position, const Tile& tile, size_t count);
    // Brings the squares that come next in a description towards the cache.
    static void prefetchBelow(const MapBlock& block, size_t slot);
    // prefetchBelow's tile two rows down alone.
    static void prefetchTwoRowsDown(const MapBlock& block, size_t slot);
    // Whether a tile may be kept for reuse: no one else can see it, and it
    // has nothing a new tile would lack.
    bool takesAsSpare(const TilePtr& tile) const;
    // Keeps a tile that left its slot for reuse when nothing else holds it.
    void offerSpareTile(TilePtr&& tile);
    // Keeps a block whose slots are all empty for the next block made.
    void offerSpareBlock(std::unique_ptr<MapBlock> block);
    // Remembers a tile made where the last sweep would not look.
    void noteNewTile(const Position& position);
    bool isPathDestinationOk(const Position& destination, bool ignoreCreatures) const;
    MapFloor* floorOf(uint8_t z);
    const MapFloor* floorOf(uint8_t z) const;
    TilePtr* slotOf(const Position& position, bool create, MapBlock** block = nullptr);
    // slotOf of a position known to be in range.
    TilePtr* slotInRange(const Position& position, bool create, MapBlock** block = nullptr);
    // Storage order; visit returns false to stop.
    void forEachTile(const std::function<bool(const TilePtr&)>& visit) const;
    template<typename Visit>
    void forEachView(Visit&& visit);
    // notifyTileUpdate of a thing known to be an item or not.
    void notifyTileUpdate(const Position& position, const ThingPtr& thing, bool item, TileUpdateOperation operation);
    // notifyTileUpdate without the minimap.
    void notifyViews(const Position& position, const ThingPtr& thing, TileUpdateOperation operation);
    bool removeThing(const ThingPtr& thing, ThingPtr* taken);
    // Calls the task later on the text dispatcher while this map lives.
    void postTextTask(std::function<void(Map&)> task);
    // Every input event of the window reaches the views.
    void installInputListener();
    void dropUnawareStaticTexts();
    // Drops the plain static texts standing on these squares.
    void postStaticTextsCleaned(std::vector<Position> positions);
    void checkForcedPlayerPosition();
    void updateMinimapTile(const Position& position);
    // The tile in the square's slot, or null when there is none.
    void updateMinimapTile(const Position& position, const Tile* tile);
    static void appendSpectators(const TilePtr& tile, std::vector<CreaturePtr>& out, bool& maybeRepeated);
    static void releaseWalkingCreatures(const TilePtr& tile);
    // Told by the tiles; lists a tile while it holds creatures in its slot.
    friend class MapTileLookup;
    void onStackCreaturesChanged(Tile& tile);
    // Forgets what the route searches kept of the square of a tile in its slot.
    void onPathSquareChanged(const Tile& tile);
    void unlistCreatureTile(const Tile& tile);
    static void occupy(MapFloor& floor, CreatureTile& entry);
    static void dropVacantCreatureTiles(MapFloor& floor);

    // Constant-initialised: no guard to pass on a lookup.
    static inline const TilePtr s_nullTile;
    std::vector<MapFloor> m_floors;
    // Its size, kept apart: a lookup need not divide by the floor's size.
    size_t m_floorCount{ 0 };
    std::vector<std::shared_ptr<StaticText>> m_staticTexts;
    std::vector<std::shared_ptr<AnimatedText>> m_animatedTexts;
    boost::unordered_flat_map<std::shared_ptr<UIWidget>, std::shared_ptr<AttachableObject>> m_attachedWidgets;
    // Not owned: the interface keeps the panel, and this map outlives it.
    mutable std::weak_ptr<UIMap> m_gameMapPanel;
    std::vector<MapViewPtr> m_mapViews;
    boost::unordered_flat_map<uint32_t, CreaturePtr> m_creaturesById;
    uint16_t m_width{ 0 };
    uint16_t m_height{ 0 };
    Light m_light;
    Position m_centralPosition;
    AwareRange m_awareRange;
    bool m_floatingEffect{ true };
    bool m_inputListenerInstalled{ false };
    MapTileLookup m_lookup{ *this };
    // Tasks posted to other queues hold this weakly and skip a dead map.
    std::shared_ptr<Map*> m_lifetime;
    // The block keys of a floor while its unaware tiles go, kept for their
    // room: the map moves by a row per step.
    std::vector<uint32_t> m_blockKeys;
    // The area of each floor at the last sweep: every tile outside it has
    // been made since, and is listed while the list stays short.
    std::vector<AwareArea> m_sweptAreas;
    std::vector<AwareArea> m_nextAreas;
    bool m_sweptAreasValid{ false };
    std::vector<Position> m_tilesMadeOutside;
    // Squares to sweep as storage-order keys (see storageKeyOf in map.cpp).
    std::vector<uint64_t> m_sweepKeys;
    int m_textBatchDepth{ 0 };
    std::vector<Position> m_textBatchSquares;
    // The room of a batch's squares, handed back by the task that took them.
    std::vector<Position> m_spareTextSquares;
    // What the squares changed in the batch show, for the minimap at its end.
    std::vector<MinimapSquareUpdate> m_minimapBatch;
    // Emptied tiles that only the map held, for the next tiles made: a
    // border row leaves as many squares as enters, and a description
    // makes again the squares it cleans. The last one kept comes first.
    std::vector<TilePtr> m_spareTiles;
    std::vector<std::unique_ptr<MapBlock>> m_spareBlocks;
};

extern Map g_map;
