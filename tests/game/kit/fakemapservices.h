#pragma once

#include "game/mapservices.h"

#include <boost/unordered/unordered_flat_map.hpp>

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
        std::vector<ThingPtr> things;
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

    bool removeThing(const ThingPtr& thing) override;
    void notifyCameraMove(const Point& offset) override;
    Position getCentralPosition() const override { return m_central; }
    void setCentralPosition(const Position& position) { m_central = position; }

    void addAttachedWidget(const std::shared_ptr<UIWidget>& widget, const std::shared_ptr<AttachableObject>& owner) override;
    void removeAttachedWidget(const std::shared_ptr<UIWidget>& widget) override;
    std::shared_ptr<UIWidget> getGameMapPanel() const override { return m_panel; }
    void setGameMapPanel(const std::shared_ptr<UIWidget>& panel) { m_panel = panel; }
    const std::vector<std::pair<std::shared_ptr<UIWidget>, std::shared_ptr<AttachableObject>>>& attachedWidgets() const
    {
        return m_attachedWidgets;
    }

    void restoreDefaultAwareRange() override { m_calls.emplace_back("restoreDefaultAwareRange"); }
    void cleanSession() override { m_calls.emplace_back("cleanSession"); }

    const std::vector<std::string>& calls() const { return m_calls; }
    std::vector<std::string> takeCalls() { return std::exchange(m_calls, {}); }

private:
    const TileFacts* find(const TilePtr& tile) const;

    std::vector<std::pair<TilePtr, std::unique_ptr<TileFacts>>> m_tiles;
    Position m_central;
    std::shared_ptr<UIWidget> m_panel;
    std::vector<std::pair<std::shared_ptr<UIWidget>, std::shared_ptr<AttachableObject>>> m_attachedWidgets;
    std::vector<std::string> m_calls;
};

} // namespace qentest
