#pragma once

#include "app/util/light.h"
#include "app/util/point.h"
#include "game/base/declarations.h"
#include "game/base/pathfindresult.h"
#include "game/base/position.h"

#include <functional>
#include <memory>
#include <vector>

class AnimatedText;
class AttachableObject;
class StaticText;
class UIWidget;

// What the game model reads and asks of the map, which lives above it.
// Map::init installs the map's services; until then every query answers
// as an empty map would and every request does nothing.
class MapServices
{
public:
    virtual ~MapServices() = default;

    // Null for an invalid position or a missing tile.
    virtual TilePtr getTile(const Position& /*position*/) const { return nullptr; }
    // getTile for the processing thread alone, which the map may answer
    // faster; draws ask getTile.
    virtual TilePtr getProcessingTile(const Position& position) const { return getTile(position); }
    virtual Position getTilePosition(const TilePtr& /*tile*/) const { return {}; }
    virtual int getTileElevation(const TilePtr& /*tile*/) const { return 0; }
    virtual bool isTileHookSouth(const TilePtr& /*tile*/) const { return false; }
    virtual bool isTileHookEast(const TilePtr& /*tile*/) const { return false; }
    virtual int getThingStackPos(const TilePtr& /*tile*/, const ThingPtr& /*thing*/) const { return -1; }
    // 0 without a ground.
    virtual int getTileGroundSpeed(const TilePtr& /*tile*/) const { return 0; }
    // The same for the tile at the position, without a copy of its pointer;
    // processing thread only.
    virtual int getGroundSpeedAt(const Position& position) const { return getTileGroundSpeed(getTile(position)); }
    virtual bool canShootFromTile(const TilePtr& /*tile*/, int /*distance*/) const { return false; }
    virtual bool isTileWalkable(const TilePtr& /*tile*/, bool /*ignoreCreatures*/) const { return false; }
    virtual std::vector<CreaturePtr> getTileCreatures(const TilePtr& /*tile*/) const { return {}; }
    // The tile chooses its highlighted thing again, as a look selection does.
    virtual void repickTileHighlight(const TilePtr& /*tile*/) {}
    // The tile draws a creature crossing its border while it is listed.
    virtual void addWalkingCreature(const TilePtr& /*tile*/, const CreaturePtr& /*creature*/) {}
    virtual void removeWalkingCreature(const TilePtr& /*tile*/, const CreaturePtr& /*creature*/) {}
    // Lists the creature on `to` instead of `from` (either may be null), as
    // removing and adding it would. A reference no tile keeps any more is
    // left in `released`, for the caller to drop once done with the creature.
    virtual void moveWalkingCreature(const TilePtr& from, const TilePtr& to, Creature& creature, CreaturePtr& released);
    // Tells the map views that the tile at the position changed: operation 0
    // a thing came, 1 it left, 2 anything else.
    virtual void notifyTileUpdate(const Position& /*position*/, const ThingPtr& /*thing*/, int /*operation*/) {}

    virtual bool removeThing(const ThingPtr& /*thing*/) { return false; }
    virtual void notifyCameraMove(const Point& /*offset*/) {}
    virtual Position getCentralPosition() const { return {}; }
    virtual Light getWorldLight() const { return {}; }
    // The tiles seen left of and above the central position.
    virtual Point getAwareRangeLeftTop() const { return {}; }
    // The callback runs later from g_dispatcher; the empty map never answers.
    virtual void findPathAsync(const Position& /*start*/, const Position& /*destination*/,
                               std::function<void(const PathFindResultPtr&)> /*callback*/) const {}
    // The client's alphas of effects by their source (0 to 4) and of missiles.
    virtual float getEffectAlpha(uint8_t /*source*/) const { return 1.0f; }
    virtual float getMissileAlpha() const { return 1.0f; }

    // The widgets shown over map objects, and the panel they are shown in;
    // a removed widget that is not destroyed yet is destroyed.
    virtual bool hasAttachedWidget(const std::shared_ptr<UIWidget>& /*widget*/) const { return false; }
    virtual void addAttachedWidget(const std::shared_ptr<UIWidget>& /*widget*/, const std::shared_ptr<AttachableObject>& /*owner*/) {}
    virtual void removeAttachedWidget(const std::shared_ptr<UIWidget>& /*widget*/) {}
    virtual std::shared_ptr<UIWidget> getGameMapPanel() const { return nullptr; }

    // Take an expired text off the map's list; false when it is not there.
    virtual bool eraseStaticText(const std::shared_ptr<StaticText>& /*text*/) { return false; }
    virtual bool eraseAnimatedText(const std::shared_ptr<AnimatedText>& /*text*/) { return false; }

    virtual void restoreDefaultAwareRange() {}
    virtual void cleanSession() {}
};

// nullptr puts the empty map back.
void setMapServices(MapServices* services);
MapServices& mapServices();
