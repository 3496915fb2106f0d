#pragma once

#include "app/core/luaobject.h"
#include "app/core/timer.h"
#include "app/platform/inputevent.h"
#include "app/util/point.h"
#include "app/util/rect.h"
#include "app/util/size.h"
#include "game/base/declarations.h"
#include "game/base/mapplacement.h"
#include "game/map/view/mapviewmodes.h"
#include "game/map/view/mapviewplatform.h"
#include "game/base/position.h"
#include "game/base/tileupdateoperation.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

class AnimatedText;
class DrawPool;
class LightView;
class PainterShaderProgram;
class StaticText;
class Texture;

// The camera of one map widget: which tiles it shows on which floors, where
// they land on the screen, how they are lit and shaded and which cursor the
// mouse shows over them. Processing thread, except where a member says the
// main thread; GL work is posted to g_mainDispatcher holding the view.
class MapView : public LuaObject
{
public:
    // The map uniforms of one frame, taken when the frame is built.
    struct ShaderUniforms
    {
        float centerX{ 0 };
        float centerY{ 0 };
        float globalX{ 0 };
        float globalY{ 0 };
        float zoom{ 1 };
        float walkX{ 0 };
        float walkY{ 0 };
    };

    MapView();
    ~MapView() override;
    MapView(const MapView&) = delete;
    MapView& operator=(const MapView&) = delete;

    void setPlatform(MapViewPlatform platform) { m_platform = std::move(platform); }
    const MapViewPlatform& getPlatform() const { return m_platform; }
    float getHudScale() const { return m_platform.hudScale ? m_platform.hudScale() : 1.0f; }

    // Geometry.
    void setVisibleDimension(const Size& dimension);
    const Size& getVisibleDimension() const { return m_visibleDimension; }
    const Size& getDrawDimension() const { return m_drawDimension; }
    uint16_t getTileSize() const { return m_tileSize; }
    const Rect& getBufferRect() const { return m_bufferRect; }
    const Point& getCenterOffset() const { return m_centerOffset; }
    bool isLargeView() const { return m_largeView; }
    const MapPlacement& getPlacement() const { return m_placement; }
    const AwareRange& getViewport() const { return m_viewport; }
    const AwareRange& getDirectionViewport(uint8_t direction) const;
    void setLimitVisibleDimension(bool limit) { m_limitVisibleDimension = limit; }
    bool isLimitedVisibleDimension() const { return m_limitVisibleDimension; }
    void setDrawViewportEdge(bool draw);
    bool isDrawingViewportEdge() const { return m_drawViewportEdgeEffective; }

    // Camera.
    void move(int x, int y);
    void followCreature(const CreaturePtr& creature);
    const CreaturePtr& getFollowingCreature() const { return m_followingCreature; }
    bool isFollowingCreature() const { return m_followingCreature && m_follow; }
    void setCameraPosition(const Position& position);
    Position getCameraPosition() const;
    const Point& getPanOffset() const { return m_panOffset; }

    // Floors.
    void lockVisibleFloor(uint8_t floor);
    void unlockVisibleFloor();
    uint8_t getLockedFloor() const { return m_lockedFloor; }
    void setFloorViewMode(Kvc::FloorViewMode mode);
    Kvc::FloorViewMode getFloorViewMode() const { return m_floorViewMode; }
    void setFloorFading(uint16_t milliseconds) { m_floorFading = milliseconds; }
    uint16_t getFloorFading() const { return m_floorFading; }
    uint8_t computeFirstFloor(bool honourBlockers) const;
    uint8_t computeLastFloor() const;
    // The floor step of a refresh of the visible tiles; true when the
    // camera moved since the last one.
    bool refreshVisibleFloors();
    uint8_t getFirstFloor() const { return m_firstFloor; }
    uint8_t getLastFloor() const { return m_lastFloor; }
    uint8_t getCachedTopFloor() const { return m_cachedTop; }
    uint8_t getCachedBottomFloor() const { return m_cachedBottom; }
    const Position& getRefreshedCamera() const { return m_refreshedCamera; }

    // What is drawn.
    void setDrawNames(bool draw) { m_drawNames = draw; }
    bool isDrawingNames() const { return m_drawNames; }
    void setDrawHealthBars(bool draw) { m_drawHealthBars = draw; }
    bool isDrawingHealthBars() const { return m_drawHealthBars; }
    void setDrawManaBar(bool draw) { m_drawManaBar = draw; }
    bool isDrawingManaBar() const { return m_drawManaBar; }
    void setDrawHarmony(bool draw) { m_drawHarmony = draw; }
    bool isDrawingHarmony() const { return m_drawHarmony; }

    // Positions and screen points.
    std::vector<CreaturePtr> getSpectators(bool multiFloor) const;
    std::vector<CreaturePtr> getSightSpectators(bool multiFloor) const;
    // A window point.
    Position getPosition(const Point& point) const;
    // A point inside a widget showing the map at mapSize.
    Position getPosition(const Point& point, const Size& mapSize) const;
    TilePtr getTopTile(Position position) const;
    bool isInRange(const Position& position) const;
    Rect computeSourceRect(const Size& destination) const;
    // The widget's map rectangle on the screen, at every draw.
    void updateRect(const Rect& rect);

    // One floor's cached tiles, in collection order.
    struct FloorCache
    {
        std::vector<TilePtr> shades;
        std::vector<TilePtr> tiles;
        Timer fadeClock;
    };

    // The floors a collection filled, top above bottom.
    struct CollectRange
    {
        uint8_t top;
        uint8_t bottom;
    };

    // A frame: prepareFrame first, then drawFloor into the map pool beside
    // drawLights and drawText in the light and foreground map pools.
    void prepareFrame();
    void refreshVisibleTiles();
    void drawFloor();
    void drawLights();
    void drawText(const Rect& rect);
    const FloorCache& getFloorCache(uint8_t floor) const;
    // 0 all floors shown, 1 upper floors fading in, 2 fading out.
    uint8_t getFadingState() const { return m_fadingState; }
    void addTileWithText(const TilePtr& tile);
    void removeTileWithText(const TilePtr& tile);
    const std::vector<TilePtr>& getTilesWithTexts() const { return m_tilesWithTexts; }

    // Refresh flags, cleared by the frame that uses them.
    bool areTilesDirty() const { return m_tilesDirty; }
    void clearTilesDirty() { m_tilesDirty = false; }
    bool isSourceRectDirty() const { return m_sourceRectDirty; }
    bool isCoverDirty() const { return m_coverDirty; }
    void clearCoverDirty() { m_coverDirty = false; }

    // What the map tells its views.
    virtual void onCentralPositionChange(const Position& position);
    // thing is empty for a cleaned or dropped tile.
    virtual void onTileUpdate(const Position& position, const ThingPtr& thing, TileUpdateOperation operation);
    virtual void updateViewport();
    virtual void updateLight();

    // Light.
    void setDrawLights(bool draw);
    bool isDrawingLights() const;
    void setMinimumAmbientLight(float intensity);
    float getMinimumAmbientLight() const { return m_minimumAmbientLight; }
    void setShadowFloorIntensity(float intensity);
    float getShadowFloorIntensity() const { return m_shadowFloorIntensity; }
    LightView& getLightView() const { return *m_lightView; }

    // Shader, applied at the next main-thread poll.
    void setShader(std::string_view name, float fadeIn, float fadeOut);
    std::shared_ptr<PainterShaderProgram> getShader() const;
    std::shared_ptr<PainterShaderProgram> getNextShader() const;
    bool isSwitchingShader() const;
    ShaderUniforms computeShaderUniforms(const Rect& sourceRect, const Position& camera) const;
    // The draw action's part: the uniforms its frame is drawn with.
    void captureShaderFrame(const Rect& sourceRect, const Position& camera);
    // Main thread, around the map pool's frame buffer draw: the painter's
    // shader and opacity, then both back to none and 1.
    void beginShaderDraw();
    void endShaderDraw();
    // The map pool's before and after draw callbacks.
    void registerEvents();

    void setAntiAliasingMode(Kvc::AntialiasingMode mode);
    Kvc::AntialiasingMode getAntiAliasingMode() const { return m_antiAliasingMode; }

    // Mouse, highlight and cursor.
    void setCrosshairTexture(const std::string& path);
    const std::shared_ptr<Texture>& getCrosshairTexture() const { return m_crosshairTexture; }
    void setDrawHighlightTarget(bool draw) { m_drawHighlightTarget = draw; }
    bool isDrawingHighlightTarget() const { return m_drawHighlightTarget; }
    void setCursorAnimations(bool enabled) { m_cursorAnimations = enabled; }
    bool hasCursorAnimations() const { return m_cursorAnimations; }
    void onMouseMove(const Position& position, bool isVirtualMove = false);
    void onInputEvent(const InputEvent& event);
    const TilePtr& getHighlightedTile() const { return m_highlightedTile; }
    const Position& getMousePosition() const { return m_mousePosition; }
    void setMousePosition(const Position& position) { m_mousePosition = position; }
    bool isShiftHeld() const { return m_shiftHeld; }

private:
    // What a new geometry would be; applied only when it fits a texture.
    struct Geometry
    {
        float scale{ 1.0f };
        bool largeView{ false };
        uint16_t tileSize{ 0 };
        Size bufferSize;
    };

    static Geometry geometryOf(const Size& dimension, Kvc::AntialiasingMode mode);
    // False when the frame buffer would exceed the texture limit.
    bool updateGeometry(const Size& dimension);
    Size lightViewSize() const;
    void applyCursor(const TilePtr& tile);
    std::shared_ptr<MapView> self();
    static std::shared_ptr<MapView> findByEventsId(uint32_t id);
    void forgetEventsId();

    // Collection over diagonals [first, last] into floors, widening the
    // floor range it filled.
    void collectTiles(int first, int last, std::vector<FloorCache>& floors, CollectRange& range) const;
    void collectInParallel();
    void widenCachedRange(const CollectRange& range);
    bool isFading() const { return m_floorViewMode == Kvc::Fade && m_floorFading != 0; }
    // Elapsed fade of a floor over floorFading; the level is 1 - x above
    // the first floor, else x.
    float fadeProgress(uint8_t floor) const;
    float fadeLevel(uint8_t floor, float progress) const;
    // The fade level a floor is drawn at; none where the drawing pass stops.
    std::optional<float> floorFadeLevel(uint8_t floor) const;
    Point tilePoint(const Position& position) const;
    // The camera moved up to a floor above it; invalid when it falls off.
    Position coveredCamera(uint8_t floor) const;
    bool isNearCoveredCamera(const Position& position, const Position& covered) const;
    // Covered, when valid, gives the tile its own opacity.
    void drawTile(Tile& tile, int flags, const Position& covered, DrawPool* pool);
    // Last entry first.
    void drawDrawList(const Position& covered, DrawPool* pool);
    void drawCrosshair();
    int drawFlags() const;

    MapViewPlatform m_platform;
    DrawPool* m_mapPool{ nullptr };
    MapPlacement m_placement;

    Size m_visibleDimension{ -1, -1 };
    Size m_drawDimension{ -1, -1 };
    uint16_t m_tileSize{ 0 };
    Rect m_bufferRect;
    Point m_centerOffset;
    bool m_largeView{ false };

    CreaturePtr m_followingCreature;
    bool m_follow{ true };
    Position m_freeCameraPosition;
    Point m_panOffset;
    Position m_refreshedCamera;
    Position m_mousePosition;

    uint8_t m_lockedFloor{ 255 };
    uint8_t m_firstFloor{ 0 };
    uint8_t m_lastFloor{ 0 };
    uint8_t m_cachedTop{ 0 };
    uint8_t m_cachedBottom{ 0 };
    Kvc::FloorViewMode m_floorViewMode{ Kvc::Normal };
    uint16_t m_floorFading{ 500 };

    std::array<AwareRange, 9> m_directionViewports{};
    AwareRange m_viewport;

    bool m_drawNames{ true };
    bool m_drawHealthBars{ true };
    bool m_drawManaBar{ true };
    bool m_drawHarmony{ true };
    bool m_drawLights{ true };
    bool m_limitVisibleDimension{ true };
    bool m_drawViewportEdge{ false };
    bool m_drawViewportEdgeEffective{ false };
    bool m_drawHighlightTarget{ false };
    bool m_cursorAnimations{ true };
    bool m_shiftHeld{ false };

    bool m_tilesDirty{ true };
    bool m_sourceRectDirty{ true };
    bool m_coverDirty{ true };

    float m_minimumAmbientLight{ 0 };
    float m_shadowFloorIntensity{ 0 };
    std::unique_ptr<LightView> m_lightView;

    // Written by main-thread events and read by both threads.
    mutable std::mutex m_shaderMutex;
    std::shared_ptr<PainterShaderProgram> m_shader;
    std::shared_ptr<PainterShaderProgram> m_nextShader;
    float m_shaderFadeIn{ 0 };
    float m_shaderFadeOut{ 0 };
    bool m_shaderSwitched{ true };
    Timer m_shaderTimer;
    Position m_shaderStartPosition;
    ShaderUniforms m_shaderFrame;
    // The camera and source of the frames in flight, by a frame's slot,
    // for the draw actions that set their uniforms.
    struct FrameRequest
    {
        Position camera;
        Rect source;
    };
    std::array<FrameRequest, 4> m_frameRequests{};
    uint32_t m_frameRequestCount{ 0 };
    // The key the draw actions find the view by; 0 before the first frame.
    uint32_t m_eventsId{ 0 };

    Kvc::AntialiasingMode m_antiAliasingMode{ Kvc::AntialiasingNone };
    TilePtr m_highlightedTile;
    std::shared_ptr<Texture> m_crosshairTexture;

    std::vector<FloorCache> m_floors;
    // One set of floors per worker of the parallel collection.
    std::vector<std::vector<FloorCache>> m_workerFloors;
    std::vector<CollectRange> m_workerRanges;
    // The floor's cache owns these tiles while they wait here.
    std::vector<std::pair<Tile*, int>> m_drawList;
    std::vector<TilePtr> m_tilesWithTexts;
    std::vector<std::shared_ptr<StaticText>> m_staticTextsCopy;
    std::vector<std::shared_ptr<AnimatedText>> m_animatedTextsCopy;
    uint8_t m_fadeFirst{ 0 };
    uint8_t m_fadingState{ 0 };
    bool m_fadeFinished{ true };
    bool m_skipCovered{ false };
};

using MapViewPtr = std::shared_ptr<MapView>;
