#include "fakemapservices.h"

#include "ui/widget/uiwidget.h"

#include <algorithm>

#include <fmt/format.h>

namespace qentest {

TilePtr FakeMapServices::addTile(const TileFacts& facts)
{
    auto owner = std::make_unique<TileFacts>(facts);
    // The handle shares nothing but its identity: the model never looks into it.
    auto anchor = std::make_shared<char>(0);
    TilePtr tile(anchor, reinterpret_cast<Tile*>(anchor.get()));
    m_tiles.emplace_back(tile, std::move(owner));
    return tile;
}

const FakeMapServices::TileFacts* FakeMapServices::find(const TilePtr& tile) const
{
    for (const auto& [handle, facts] : m_tiles) {
        if (handle == tile)
            return facts.get();
    }
    return nullptr;
}

FakeMapServices::TileFacts* FakeMapServices::factsOf(const TilePtr& tile)
{
    return const_cast<TileFacts*>(find(tile));
}

TilePtr FakeMapServices::getTile(const Position& position) const
{
    for (const auto& [handle, facts] : m_tiles) {
        if (facts->position == position)
            return handle;
    }
    return nullptr;
}

Position FakeMapServices::getTilePosition(const TilePtr& tile) const
{
    const TileFacts* facts = find(tile);
    return facts ? facts->position : Position();
}

int FakeMapServices::getTileElevation(const TilePtr& tile) const
{
    const TileFacts* facts = find(tile);
    return facts ? facts->elevation : 0;
}

bool FakeMapServices::isTileHookSouth(const TilePtr& tile) const
{
    const TileFacts* facts = find(tile);
    return facts && facts->hookSouth;
}

bool FakeMapServices::isTileHookEast(const TilePtr& tile) const
{
    const TileFacts* facts = find(tile);
    return facts && facts->hookEast;
}

int FakeMapServices::getThingStackPos(const TilePtr& tile, const ThingPtr& thing) const
{
    const TileFacts* facts = find(tile);
    if (!facts)
        return -1;
    const auto it = std::find(facts->things.begin(), facts->things.end(), thing);
    return it != facts->things.end() ? static_cast<int>(it - facts->things.begin()) : -1;
}

int FakeMapServices::getTileGroundSpeed(const TilePtr& tile) const
{
    const TileFacts* facts = find(tile);
    return facts ? facts->groundSpeed : 0;
}

bool FakeMapServices::isTileWalkable(const TilePtr& tile, bool /*ignoreCreatures*/) const
{
    const TileFacts* facts = find(tile);
    return facts && facts->walkable;
}

std::vector<CreaturePtr> FakeMapServices::getTileCreatures(const TilePtr& tile) const
{
    const TileFacts* facts = find(tile);
    return facts ? facts->creatures : std::vector<CreaturePtr>{};
}

void FakeMapServices::findPathAsync(const Position& start, const Position& destination,
                                    std::function<void(const PathFindResultPtr&)> callback) const
{
    m_calls.push_back(fmt::format("findPathAsync {} {}", start, destination));
    m_pathSearches.push_back({ start, destination, std::move(callback) });
}

void FakeMapServices::addWalkingCreature(const TilePtr& tile, const CreaturePtr& creature)
{
    if (TileFacts* facts = factsOf(tile))
        facts->walkers.push_back(creature);
}

void FakeMapServices::removeWalkingCreature(const TilePtr& tile, const CreaturePtr& creature)
{
    if (TileFacts* facts = factsOf(tile))
        std::erase(facts->walkers, creature);
}

void FakeMapServices::notifyTileUpdate(const Position& position, const ThingPtr&, int operation)
{
    m_calls.push_back(fmt::format("notifyTileUpdate {} {}", position.toString(), operation));
}

bool FakeMapServices::removeThing(const ThingPtr& thing)
{
    m_calls.emplace_back("removeThing");
    m_removed.push_back(thing);
    for (auto& [handle, facts] : m_tiles) {
        const auto it = std::find(facts->things.begin(), facts->things.end(), thing);
        if (it != facts->things.end()) {
            facts->things.erase(it);
            return true;
        }
    }
    return false;
}

void FakeMapServices::notifyCameraMove(const Point& offset)
{
    m_calls.push_back(fmt::format("notifyCameraMove {},{}", offset.x, offset.y));
}

void FakeMapServices::addAttachedWidget(const std::shared_ptr<UIWidget>& widget, const std::shared_ptr<AttachableObject>& owner)
{
    m_attachedWidgets.emplace_back(widget, owner);
}

bool FakeMapServices::hasAttachedWidget(const std::shared_ptr<UIWidget>& widget) const
{
    return std::any_of(m_attachedWidgets.begin(), m_attachedWidgets.end(), [&](const auto& entry) { return entry.first == widget; });
}

void FakeMapServices::removeAttachedWidget(const std::shared_ptr<UIWidget>& widget)
{
    std::erase_if(m_attachedWidgets, [&](const auto& entry) { return entry.first == widget; });
    if (widget && !widget->isDestroyed())
        widget->destroy();
}

} // namespace qentest
