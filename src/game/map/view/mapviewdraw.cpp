#include "game/map/view/mapview.h"

#include "app/core/graphicalapplication.h"
#include "game/objects/animatedtext.h"
#include "game/base/gameconfig.h"
#include "game/map/view/lightview.h"
#include "game/map/core/map.h"
#include "game/map/core/tile.h"
#include "game/objects/missile.h"
#include "game/objects/statictext.h"
#include "game/things/drawing/thingdrawtarget.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/textures/texture.h"

#include <cstdlib>
#include <optional>

namespace {

constexpr float NearTransparentOpacity = 0.16f;
constexpr float FarTransparentOpacity = 0.7f;
constexpr float OpaqueFadeLevel = 0.99f;
constexpr int TileTextLift = 5;

DrawPool* currentPool()
{
    return g_drawPool.isValid() ? g_drawPool.getCurrentPool() : nullptr;
}

// A prefetch the compiler must keep: a helper holding nothing but
// __builtin_prefetch counts as free of effects, and its calls are dropped.
[[gnu::always_inline]] inline void prefetchLine(const void* address)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address);
#endif
}

// The frame's replay between two builds (a software renderer's frame
// buffers and textures) leaves none of the tiles in the caches, and a tile
// draw is a chain of loads through the tile and its things. A tile's lines
// load a few tiles ahead of its draw, its things' first lines (the tile
// read by then) a little later.
[[gnu::always_inline]] inline void prefetchAhead(const std::vector<TilePtr>& tiles, size_t i)
{
    constexpr size_t TileAhead = 6;
    constexpr size_t ThingsAhead = 3;
    constexpr size_t ThingsFetched = 4;
    if (i + TileAhead < tiles.size()) {
        const char* tile = reinterpret_cast<const char*>(tiles[i + TileAhead].get());
        for (size_t offset = Tile::DrawnBegin; offset < Tile::DrawnEnd; offset += 64)
            prefetchLine(tile + offset);
    }
    // Records lie in the tile itself.
    if (i + ThingsAhead < tiles.size() && !tiles[i + ThingsAhead]->holdsRecords()) {
        const ThingList& things = tiles[i + ThingsAhead]->getThings();
        // An item's draw reads its first two lines, from its effects to its type and looks.
        for (size_t t = 0; t < things.size() && t < ThingsFetched; ++t) {
            const char* thing = reinterpret_cast<const char*>(things[t].get());
            prefetchLine(thing);
            prefetchLine(thing + 64);
        }
    }
}

} // namespace

int MapView::drawFlags() const
{
    int flags = DrawFlag::Things;
    if (m_drawNames)
        flags |= DrawFlag::Names;
    if (m_drawHealthBars)
        flags |= DrawFlag::HealthBars;
    if (m_drawManaBar)
        flags |= DrawFlag::ManaBar;
    if (m_drawHarmony)
        flags |= DrawFlag::Harmony;
    return flags;
}

Point MapView::tilePoint(const Position& position) const
{
    const Position& camera = m_placement.camera;
    const int lift = camera.z - position.z;
    return { (position.x + m_centerOffset.x - camera.x - lift) * m_tileSize,
             (position.y + m_centerOffset.y - camera.y - lift) * m_tileSize };
}

Position MapView::coveredCamera(uint8_t floor) const
{
    Position covered = m_placement.camera;
    if (!covered.coveredUp(static_cast<int8_t>(covered.z - floor)))
        return {};
    return covered;
}

bool MapView::isNearCoveredCamera(const Position& position, const Position& covered) const
{
    const int range = g_gameConfig.getTileTransparentFloorViewRange();
    return position.z == covered.z && std::abs(position.x - covered.x) <= range && std::abs(position.y - covered.y) <= range;
}

void MapView::drawTile(Tile& tile, int flags, const Position& covered, DrawPool* pool)
{
    const bool transparent = covered.isValid() && pool;
    if (transparent)
        pool->setOpacity(isNearCoveredCamera(tile.getPosition(), covered) ? NearTransparentOpacity : FarTransparentOpacity);
    tile.draw(m_placement, tilePoint(tile.getPosition()), flags, nullptr);
    if (transparent)
        pool->setOpacity(1.0f);
}

void MapView::drawDrawList(const Position& covered, DrawPool* pool)
{
    for (auto it = m_drawList.rbegin(); it != m_drawList.rend(); ++it)
        drawTile(*it->first, it->second, covered, pool);
    m_drawList.clear();
}

std::optional<float> MapView::floorFadeLevel(uint8_t floor) const
{
    const float progress = fadeProgress(floor);
    const bool ended = floor < m_firstFloor ? progress > 1.0f : progress < 0.0f;
    const float level = fadeLevel(floor, progress);
    if (ended || level <= 0.0f)
        return std::nullopt;
    return level;
}

void MapView::drawFloor()
{
    ThingDrawTarget& target = ThingDrawTarget::current();
    DrawPool* pool = currentPool();
    const Position& camera = m_placement.camera;
    const int flags = drawFlags();
    const bool fading = isFading();
    const bool transparency = m_floorViewMode == Kvc::AlwaysWithTransparency;

    for (int z = m_cachedBottom; z >= m_cachedTop && z < static_cast<int>(m_floors.size()); --z) {
        const auto floorZ = static_cast<uint8_t>(z);
        if (fading) {
            const std::optional<float> level = floorFadeLevel(floorZ);
            if (!level)
                break;
            if (*level < OpaqueFadeLevel && pool)
                pool->setOpacity(*level);
        }
        const Position covered = transparency && floorZ < m_firstFloor ? coveredCamera(floorZ) : Position();

        m_drawList.clear();
        const std::vector<TilePtr>& tiles = m_floors[z].tiles;
        for (size_t i = 0; i < tiles.size(); ++i) {
            prefetchAhead(tiles, i);
            const TilePtr& tile = tiles[i];
            int tileFlags = flags;
            if (!m_drawViewportEdgeEffective && !tile->adjustDrawFlags(tileFlags, camera, m_viewport))
                continue;
            // A creature walking in from the upper right would be drawn over.
            // That tile is mostly the next one collected on the diagonal; the
            // map is asked only when it is not, and only on a floor with walkers.
            const Position& position = tile->getPosition();
            if (Tile::mayHaveWalkersOn(position.z)) {
                const Position upperRight(position.x + 1, position.y - 1, position.z);
                const bool nextCollected = i + 1 < tiles.size() && tiles[i + 1]->getPosition() == upperRight;
                const TilePtr& next = nextCollected ? tiles[i + 1] : g_map.tileAt(upperRight);
                if (next && !next->getWalkingCreatures().empty()) {
                    m_drawList.emplace_back(tile.get(), tileFlags);
                    continue;
                }
            }
            // Mostly nothing waits: the tile draws at once.
            if (m_drawList.empty()) {
                drawTile(*tile, tileFlags, covered, pool);
                continue;
            }
            m_drawList.emplace_back(tile.get(), tileFlags);
            drawDrawList(covered, pool);
        }
        drawDrawList(covered, pool);

        for (const auto& missile : g_map.getFloorMissiles(floorZ))
            missile->draw(tilePoint(missile->getPosition()), true, nullptr);

        if (m_shadowFloorIntensity > 0 && z == camera.z + 1) {
            const DrawOrder order = target.drawOrder();
            target.setDrawOrder(DrawOrderFifth);
            if (pool)
                pool->setOpacity(m_shadowFloorIntensity, true);
            target.addFilledRect(m_bufferRect, Color::black);
            target.setDrawOrder(order);
        }
        if (fading && pool)
            pool->setOpacity(1.0f);
        // The pool draws order by order: without this a lower floor's
        // walls, missiles and veil would land on the floors above it.
        target.flush();
    }
    drawCrosshair();
}

void MapView::drawCrosshair()
{
    const float hud = getHudScale();
    const Point mouse = m_platform.mousePosition ? m_platform.mousePosition() : Point();
    const Point scaled(static_cast<int>(mouse.x * hud), static_cast<int>(mouse.y * hud));
    if (!m_placement.rect.contains(scaled)) {
        if (m_highlightedTile) {
            m_highlightedTile->unselect();
            m_highlightedTile.reset();
        }
        m_mousePosition = Position();
        return;
    }
    if (!m_crosshairTexture || !m_mousePosition.isValid())
        return;
    const Point point = tilePoint(m_mousePosition);
    ThingDrawTarget::current().addTexturedRect(Rect(point, Size(m_tileSize, m_tileSize)), m_crosshairTexture,
                                               Rect(Point(), m_crosshairTexture->getSize()), Color::white);
}

void MapView::drawLights()
{
    LightView& light = *m_lightView;
    const bool fading = isFading();
    const bool transparency = m_floorViewMode == Kvc::AlwaysWithTransparency;
    for (int z = m_cachedBottom; z >= m_cachedTop && z < static_cast<int>(m_floors.size()); --z) {
        const auto floorZ = static_cast<uint8_t>(z);
        bool fullyShown = true;
        if (fading) {
            const std::optional<float> level = floorFadeLevel(floorZ);
            if (!level)
                break;
            // A finished fade runs past 1; it shows the floor whole.
            fullyShown = *level >= 1.0f;
        }
        const FloorCache& floor = m_floors[z];
        if (!fading || m_fadingState != 2 || fullyShown) {
            const Position covered = transparency && floorZ < m_firstFloor ? coveredCamera(floorZ) : Position();
            for (const TilePtr& shade : floor.shades) {
                if (covered.isValid() && isNearCoveredCamera(shade->getPosition(), covered))
                    continue;
                light.setShade(tilePoint(shade->getPosition()));
            }
        }
        // The floor pass has pushed most of these tiles out of the nearest cache.
        for (size_t i = 0; i < floor.tiles.size(); ++i) {
            prefetchAhead(floor.tiles, i);
            const TilePtr& tile = floor.tiles[i];
            tile->drawLight(m_placement, tilePoint(tile->getPosition()), &light);
        }
        for (const auto& missile : g_map.getFloorMissiles(floorZ))
            missile->draw(tilePoint(missile->getPosition()), false, &light);
    }
}

void MapView::drawText(const Rect& rect)
{
    DrawPool* pool = currentPool();
    const Position& camera = m_placement.camera;
    const Point& source = m_placement.drawOffset;
    const float stretchX = m_placement.horizontalStretchFactor;
    const float stretchY = m_placement.verticalStretchFactor;
    const Point corner = rect.topLeft();

    const float staticScale = g_app.getStaticTextScale();
    if (pool)
        pool->setScaleFactor(staticScale);
    // Copies: the text dispatcher may change the lists meanwhile.
    m_staticTextsCopy.assign(g_map.getStaticTexts().begin(), g_map.getStaticTexts().end());
    for (const auto& text : m_staticTextsCopy) {
        if (text->isEmpty())
            continue;
        const Position& position = text->getPosition();
        const Point offset = tilePoint(position) - source;
        Point point(corner.x + static_cast<int>(offset.x * stretchX), corner.y + static_cast<int>(offset.y * stretchY));
        if (staticScale != 1.0f && staticScale > 0.0f)
            point = Point(static_cast<int>(point.x / staticScale), static_cast<int>(point.y / staticScale));
        text->drawText(point, rect);
    }

    if (pool)
        pool->setScaleFactor(g_app.getAnimatedTextScale());
    m_animatedTextsCopy.assign(g_map.getAnimatedTexts().begin(), g_map.getAnimatedTexts().end());
    for (const auto& text : m_animatedTextsCopy) {
        const Position& position = text->getPosition();
        if (position.z != camera.z)
            continue;
        const Point offset = tilePoint(position) - source;
        text->drawText(Point(corner.x + static_cast<int>(offset.x * stretchX), corner.y + static_cast<int>(offset.y * stretchY)),
                       rect);
    }

    if (pool)
        pool->setScaleFactor(1.0f);
    for (const TilePtr& tile : m_tilesWithTexts) {
        const Point offset = tilePoint(tile->getPosition()) - source;
        tile->drawTexts(Point(static_cast<int>(offset.x * stretchX) + rect.left(),
                              static_cast<int>(offset.y * stretchY) + rect.top() + TileTextLift));
    }
}
