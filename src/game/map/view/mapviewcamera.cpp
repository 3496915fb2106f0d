#include "game/map/view/mapview.h"

#include "game/creatures/creature.h"
#include "game/base/gameconfig.h"
#include "game/map/core/map.h"
#include "game/map/core/tile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr uint8_t NoLockedFloor = 255;

} // namespace

Position MapView::getCameraPosition() const
{
    if (isFollowingCreature())
        return m_followingCreature->getPosition();
    return m_freeCameraPosition;
}

void MapView::followCreature(const CreaturePtr& creature)
{
    if (creature == m_followingCreature)
        return;
    if (creature) {
        if (m_followingCreature)
            m_followingCreature->setCameraFollowing(false);
        creature->setCameraFollowing(true);
        m_followingCreature = creature;
        m_refreshedCamera = Position();
        m_follow = true;
    } else {
        m_freeCameraPosition = m_followingCreature->getPosition();
        m_followingCreature->setCameraFollowing(false);
        m_follow = false;
        m_followingCreature.reset();
    }
    m_tilesDirty = true;
}

void MapView::setCameraPosition(const Position& position)
{
    if (m_followingCreature)
        m_followingCreature->setCameraFollowing(false);
    m_follow = false;
    m_freeCameraPosition = position;
    m_followingCreature.reset();
    m_tilesDirty = true;
}

void MapView::move(int x, int y)
{
    m_panOffset.x += x;
    m_panOffset.y += y;
    const int spriteSize = g_gameConfig.getSpriteSize();
    bool moved = false;
    if (spriteSize > 0) {
        if (const int tiles = m_panOffset.x / spriteSize; tiles != 0) {
            m_freeCameraPosition.x += tiles;
            m_panOffset.x -= tiles * spriteSize;
            moved = true;
        }
        if (const int tiles = m_panOffset.y / spriteSize; tiles != 0) {
            m_freeCameraPosition.y += tiles;
            m_panOffset.y -= tiles * spriteSize;
            moved = true;
        }
    }
    if (moved)
        m_tilesDirty = true;
    updateViewport();
}

void MapView::updateViewport()
{
    m_sourceRectDirty = true;
    if (!isFollowingCreature())
        return;
    const Kvc::Direction direction = m_followingCreature->getWalkDirection();
    const bool walking = m_followingCreature->isWalking() && direction < Kvc::InvalidDirection;
    m_viewport = m_directionViewports[walking ? direction : Kvc::InvalidDirection];
}

void MapView::lockVisibleFloor(uint8_t floor)
{
    m_lockedFloor = floor;
    m_tilesDirty = true;
}

void MapView::unlockVisibleFloor()
{
    m_lockedFloor = NoLockedFloor;
    m_tilesDirty = true;
}

void MapView::setFloorViewMode(Kvc::FloorViewMode mode)
{
    m_floorViewMode = mode;
    m_refreshedCamera = Position();
    m_tilesDirty = true;
}

uint8_t MapView::computeFirstFloor(bool honourBlockers) const
{
    const int maxZ = g_gameConfig.getMapMaxZ();
    if (m_lockedFloor != NoLockedFloor)
        return static_cast<uint8_t>(std::min<int>(m_lockedFloor, maxZ));

    const Position camera = getCameraPosition();
    const int seaFloor = g_gameConfig.getMapSeaFloor();
    if (!camera.isValid())
        return static_cast<uint8_t>(std::min(seaFloor, maxZ));

    int first = 0;
    if (camera.z > seaFloor)
        first = std::max(camera.z - g_gameConfig.getMapAwareUndergroundFloorRange(),
                         static_cast<int>(g_gameConfig.getMapUndergroundFloorRange()));

    if (honourBlockers) {
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                if (dx != 0 && dy != 0)
                    continue;
                if (first >= camera.z)
                    break;
                const Position origin(camera.x + dx, camera.y + dy, camera.z);
                const bool lookPossible = g_map.isLookPossible(origin);
                if ((dx != 0 || dy != 0) && !lookPossible)
                    continue;
                Position above = origin;
                Position covering = origin;
                while (above.up() && covering.coveredUp() && above.z >= first) {
                    const TilePtr& straight = g_map.tileAt(above);
                    if (straight && straight->blocksFloorView(!lookPossible)) {
                        first = above.z + 1;
                        break;
                    }
                    const TilePtr& cover = g_map.tileAt(covering);
                    if (cover && cover->blocksFloorView(lookPossible)) {
                        first = covering.z + 1;
                        break;
                    }
                }
            }
        }
    }
    return static_cast<uint8_t>(std::min(first, maxZ));
}

uint8_t MapView::computeLastFloor() const
{
    const Position camera = getCameraPosition();
    const int seaFloor = g_gameConfig.getMapSeaFloor();
    int last = seaFloor;
    if (camera.isValid() && camera.z > seaFloor)
        last = camera.z + g_gameConfig.getMapAwareUndergroundFloorRange();
    if (m_lockedFloor != NoLockedFloor)
        last = std::max<int>(m_lockedFloor, last);
    return static_cast<uint8_t>(std::min<int>(last, g_gameConfig.getMapMaxZ()));
}

bool MapView::refreshVisibleFloors()
{
    const Position camera = getCameraPosition();
    m_lockedFloor = m_floorViewMode == Kvc::Locked ? camera.z : NoLockedFloor;
    if (camera == m_refreshedCamera)
        return false;
    if (camera.z != m_refreshedCamera.z)
        updateLight();
    m_refreshedCamera = camera;
    m_firstFloor = computeFirstFloor(m_floorViewMode != Kvc::Always);
    m_cachedTop = m_cachedBottom = camera.z;
    m_lastFloor = std::max(computeLastFloor(), m_firstFloor);
    return true;
}

Rect MapView::computeSourceRect(const Size& destination) const
{
    const int visibleWidth = m_visibleDimension.width;
    const int visibleHeight = m_visibleDimension.height;
    int x = static_cast<int>((m_drawDimension.width - visibleWidth - 1) * 0.5) * m_tileSize;
    int y = static_cast<int>((m_drawDimension.height - visibleHeight - 1) * 0.5) * m_tileSize;

    const float scale = m_placement.scaleFactor;
    if (isFollowingCreature()) {
        const Point& walked = m_followingCreature->getWalkOffset();
        x += static_cast<int>(walked.x * scale);
        y += static_cast<int>(walked.y * scale);
    } else if (m_panOffset.x != 0 || m_panOffset.y != 0) {
        x += static_cast<int>(m_panOffset.x * scale);
        y += static_cast<int>(m_panOffset.y * scale);
    }

    int width = visibleWidth * m_tileSize;
    int height = visibleHeight * m_tileSize;
    if (destination.width != 0 && destination.height != 0) {
        // The source keeps the destination's aspect.
        const int64_t fullHeight = height;
        const int64_t keptWidth = int64_t{ destination.width } * fullHeight / destination.height;
        if (width < keptWidth) {
            height = static_cast<int>(int64_t{ destination.height } * width / destination.width);
            y += static_cast<int>((fullHeight - height) / 2);
        } else {
            x += static_cast<int>((width - keptWidth) / 2);
            width = static_cast<int>(keptWidth);
        }
    }
    return Rect(x, y, width, height);
}

Position MapView::getPosition(const Point& point, const Size& mapSize) const
{
    const Position camera = getCameraPosition();
    if (!camera.isValid() || mapSize.width <= 0 || mapSize.height <= 0 || m_tileSize == 0)
        return {};

    const Rect source = computeSourceRect(mapSize);
    const float stretchX = source.width() / static_cast<float>(mapSize.width);
    const float stretchY = source.height() / static_cast<float>(mapSize.height);
    const auto tileX = static_cast<int>(static_cast<float>(static_cast<int>(stretchX * point.x) + source.left()) / m_tileSize);
    const auto tileY = static_cast<int>(static_cast<float>(static_cast<int>(stretchY * point.y) + source.top()) / m_tileSize);
    const Position position(camera.x + 2 + m_centerOffset.x - m_drawDimension.width + tileX,
                            camera.y + 2 + m_centerOffset.y - m_drawDimension.height + tileY, camera.z);
    if ((position.x < 0 && position.y < 0) || position == Position())
        return {};
    return position;
}

Position MapView::getPosition(const Point& point) const
{
    const float scale = getHudScale();
    const Point scaled(static_cast<int>(point.x * scale), static_cast<int>(point.y * scale));
    const Rect& rect = m_placement.rect;
    if (!rect.contains(scaled))
        return {};
    return getPosition(scaled - rect.topLeft(), rect.size());
}

void MapView::updateRect(const Rect& rect)
{
    const Position camera = getCameraPosition();
    if (camera != m_placement.camera) {
        m_placement.camera = camera;
        m_tilesDirty = true;
        m_sourceRectDirty = true;
    }
    if (rect == m_placement.rect && !m_sourceRectDirty)
        return;

    m_sourceRectDirty = false;
    m_placement.rect = rect;
    m_placement.srcRect = computeSourceRect(rect.size());
    m_placement.drawOffset = m_placement.srcRect.topLeft();
    // No geometry yet: an empty source stretches nothing.
    const Size source = m_placement.srcRect.size();
    m_placement.horizontalStretchFactor = source.width > 0 ? rect.width() / static_cast<float>(source.width) : 1.0f;
    m_placement.verticalStretchFactor = source.height > 0 ? rect.height() / static_cast<float>(source.height) : 1.0f;

    // The window's point in interface units, which getPosition scales back.
    Point mouse = m_platform.mousePosition ? m_platform.mousePosition() : Point();
    const float scale = getHudScale();
    if (scale != 1.0f && scale > 0.0f)
        mouse = Point(static_cast<int>(mouse.x / scale), static_cast<int>(mouse.y / scale));
    const Position hovered = getPosition(mouse);
    if (hovered != m_mousePosition) {
        m_mousePosition = hovered;
        onMouseMove(m_mousePosition, true);
    }
}

TilePtr MapView::getTopTile(Position position) const
{
    if (!position.isValid())
        return nullptr;

    if (m_floorViewMode == Kvc::AlwaysWithTransparency && position.z == m_refreshedCamera.z) {
        const int range = g_gameConfig.getTileTransparentFloorViewRange();
        if (std::abs(position.x - m_refreshedCamera.x) <= range && std::abs(position.y - m_refreshedCamera.y) <= range)
            return g_map.getTile(position);
    }

    if (position.z > m_firstFloor)
        position.coveredUp(static_cast<int8_t>(position.z - m_firstFloor));
    while (position.z <= m_cachedBottom) {
        const TilePtr& tile = g_map.tileAt(position);
        if (tile && (position.z == m_refreshedCamera.z || tile->isClickable()))
            return tile;
        if (position.x < 1 || position.y < 1 || !position.coveredDown())
            break;
    }
    return nullptr;
}

bool MapView::isInRange(const Position& position) const
{
    const Position camera = getCameraPosition();
    const AwareRange& range = m_placement.awareRange;
    // In 64 bits: a camera near either end of the coordinates has bounds past int.
    const auto within = [](int64_t value, int64_t centre, int64_t before, int64_t after) {
        return value >= centre - before && value <= centre + after;
    };
    return position.z == camera.z && within(position.x, camera.x, range.left - 1, range.right - 2) &&
           within(position.y, camera.y, range.top - 1, range.bottom - 2);
}

std::vector<CreaturePtr> MapView::getSpectators(bool multiFloor) const
{
    const AwareRange& range = m_placement.awareRange;
    return g_map.getSpectatorsInRangeEx(getCameraPosition(), multiFloor, range.left, range.right, range.top, range.bottom);
}

std::vector<CreaturePtr> MapView::getSightSpectators(bool multiFloor) const
{
    const AwareRange& range = m_placement.awareRange;
    return g_map.getSpectatorsInRangeEx(getCameraPosition(), multiFloor, range.left - 1, range.right - 2, range.top - 1,
                                        range.bottom - 2);
}

void MapView::onCentralPositionChange(const Position& /*position*/)
{
    m_tilesDirty = true;
}

void MapView::onTileUpdate(const Position& position, const ThingPtr& thing, TileUpdateOperation operation)
{
    if (operation == TileThingRemoved && thing && thing->isOpaque())
        m_coverDirty = true;
    if (operation != TileCleaned)
        return;
    if (m_highlightedTile && m_highlightedTile->getPosition() == position)
        m_highlightedTile.reset();
    m_tilesDirty = true;
}
