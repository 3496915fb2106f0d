#pragma once

#include "game/session/mapservices.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qentest {

// The map as the game model sees it, set up by the test: tiles are opaque
// handles with the facts the test gives them, and every request is recorded
// as one line ("removeThing", "notifyCameraMove 1,-1", "cleanSession").
// Installs itself for its lifetime.
class FakeMapServices : public MapServices
{
public:
    struct TileFacts
    {
        Position position;
        int elevation{ 0 };
        bool hookSouth{ false };
        bool hookEast{ false };
        int groundSpeed{ 0 };
        std::vector<ThingPtr> things;
        // The creatures crossing the tile's border, as the tile would list them.
        std::vector<CreaturePtr> walkers;
        bool walkable{ true };
        // The creatures standing on the tile.
        std::vector<CreaturePtr> creatures;
    };

    FakeMapServices() { setMapServices(this); }
    ~FakeMapServices() override { setMapServices(nullptr); }
    FakeMapServices(const FakeMapServices&) = delete;
    FakeMapServices& operator=(const FakeMapServices&) = delete;

    // A new tile handle at the position; the handle is never looked into.
    TilePtr addTile(const TileFacts& facts);
    TileFacts* factsOf(const TilePtr& tile);

    TilePtr getTile(const Position& position) const override;
    Position getTilePosition(const TilePtr& tile) const override;
    int getTileElevation(const TilePtr& tile) const override;
    bool isTileHookSouth(const TilePtr& tile) const override;
    bool isTileHookEast(const TilePtr& tile) const override;
    int getThingStackPos(const TilePtr& tile, const ThingPtr& thing) const override;
    int getTileGroundSpeed(const TilePtr& tile) const override;
    bool isTileWalkable(const TilePtr& tile, bool ignoreCreatures) const override;
    std::vector<CreaturePtr> getTileCreatures(const TilePtr& tile) const override;
    void addWalkingCreature(const TilePtr& tile, const CreaturePtr& creature) override;
    void removeWalkingCreature(const TilePtr& tile, const CreaturePtr& creature) override;
    // Recorded as "notifyTileUpdate x,y,z operation".
    void notifyTileUpdate(const Position& position, const ThingPtr& thing, int operation) override;

    bool removeThing(const ThingPtr& thing) override;
    void notifyCameraMove(const Point& offset) override;
    Position getCentralPosition() const override { return m_central; }
    void setCentralPosition(const Position& position) { m_central = position; }
    Light getWorldLight() const override { return m_worldLight; }
    void setWorldLight(const Light& light) { m_worldLight = light; }
    Point getAwareRangeLeftTop() const override { return m_awareLeftTop; }
    void setAwareRangeLeftTop(const Point& leftTop) { m_awareLeftTop = leftTop; }

    // Path searches are kept until the test answers them; each is recorded
    // as "findPathAsync x,y,z x,y,z".
    struct PathSearch
    {
        Position start;
        Position destination;
        std::function<void(const PathFindResultPtr&)> callback;
    };
    void findPathAsync(const Position& start, const Position& destination,
                       std::function<void(const PathFindResultPtr&)> callback) const override;
    std::vector<PathSearch> takePathSearches() { return std::exchange(m_pathSearches, {}); }
    float getEffectAlpha(uint8_t source) const override { return source < 5 ? m_effectAlphas[source] : 1.0f; }
    void setEffectAlpha(uint8_t source, float alpha) { m_effectAlphas[source] = alpha; }
    float getMissileAlpha() const override { return m_missileAlpha; }
    void setMissileAlpha(float alpha) { m_missileAlpha = alpha; }
    // Every thing asked to leave the map, oldest first, found or not.
    const std::vector<ThingPtr>& removedThings() const { return m_removed; }

    bool hasAttachedWidget(const std::shared_ptr<UIWidget>& widget) const override;
    void addAttachedWidget(const std::shared_ptr<UIWidget>& widget, const std::shared_ptr<AttachableObject>& owner) override;
    // Forgets the widget and, as the map does, destroys it.
    void removeAttachedWidget(const std::shared_ptr<UIWidget>& widget) override;
    std::shared_ptr<UIWidget> getGameMapPanel() const override { return m_panel; }
    void setGameMapPanel(const std::shared_ptr<UIWidget>& panel) { m_panel = panel; }
    const std::vector<std::pair<std::shared_ptr<UIWidget>, std::shared_ptr<AttachableObject>>>& attachedWidgets() const
    {
        return m_attachedWidgets;
    }

    bool eraseStaticText(const std::shared_ptr<StaticText>& text) override
    {
        m_erasedTexts.push_back(text);
        return true;
    }
    const std::vector<std::shared_ptr<StaticText>>& erasedTexts() const { return m_erasedTexts; }

    void restoreDefaultAwareRange() override { m_calls.emplace_back("restoreDefaultAwareRange"); }
    void cleanSession() override { m_calls.emplace_back("cleanSession"); }

    const std::vector<std::string>& calls() const { return m_calls; }
    std::vector<std::string> takeCalls() { return std::exchange(m_calls, {}); }

private:
    const TileFacts* find(const TilePtr& tile) const;

    std::vector<std::pair<TilePtr, std::unique_ptr<TileFacts>>> m_tiles;
    Position m_central;
    Light m_worldLight;
    Point m_awareLeftTop{ 8, 6 };
    mutable std::vector<PathSearch> m_pathSearches;
    float m_effectAlphas[5]{ 1, 1, 1, 1, 1 };
    float m_missileAlpha{ 1 };
    std::vector<ThingPtr> m_removed;
    std::vector<std::shared_ptr<StaticText>> m_erasedTexts;
    std::shared_ptr<UIWidget> m_panel;
    std::vector<std::pair<std::shared_ptr<UIWidget>, std::shared_ptr<AttachableObject>>> m_attachedWidgets;
    mutable std::vector<std::string> m_calls;
};

} // namespace qentest
