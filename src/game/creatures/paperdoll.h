#pragma once

#include "app/core/luaobject.h"
#include "app/core/timer.h"
#include "app/util/color.h"
#include "app/util/point.h"
#include "game/base/declarations.h"
#include "game/base/direction.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

class LightSink;
class Outfit;
class PainterShaderProgram;
class ThingType;
using ThingTypePtr = std::shared_ptr<ThingType>;

// A picture of a creature thing type layered over a creature's outfit,
// with its own colours, addons, speed and placement per direction.
class Paperdoll : public LuaObject
{
public:
    struct Placement
    {
        bool onTop{ true };
        int32_t x{ 0 };
        int32_t y{ 0 };
    };

    Paperdoll(uint16_t id, uint16_t thingId) : m_id(id), m_thingId(thingId) {}

    // Every value, the animation clock included; its own script fields.
    PaperdollPtr clone() const { return std::make_shared<Paperdoll>(*this); }
    void reset();

    uint16_t getId() const { return m_id; }
    uint16_t getThingId() const { return m_thingId; }
    const ThingTypePtr& getThingType() const { return m_thingType; }
    void setThingType(const ThingTypePtr& type) { m_thingType = type; }

    uint8_t getPriority() const { return m_priority; }
    void setPriority(uint8_t priority) { m_priority = priority; }
    void setColor(uint8_t color);
    void setHeadColor(uint8_t color) { m_headColor = color; }
    void setBodyColor(uint8_t color) { m_bodyColor = color; }
    void setLegsColor(uint8_t color) { m_legsColor = color; }
    void setFeetColor(uint8_t color) { m_feetColor = color; }
    uint8_t getHeadColor() const { return m_headColor; }
    uint8_t getBodyColor() const { return m_bodyColor; }
    uint8_t getLegsColor() const { return m_legsColor; }
    uint8_t getFeetColor() const { return m_feetColor; }
    void setColorByOutfit(const Outfit& outfit);

    // Percent, truncated; 1.0 is normal speed.
    void setSpeed(float speed);
    float getSpeed() const { return m_speed / 100.0f; }
    void setOpacity(float opacity);
    float getOpacity() const { return m_opacity / 100.0f; }
    void setSizeFactor(float factor) { m_sizeFactor = factor; }
    float getSizeFactor() const { return m_sizeFactor; }

    // Bit k draws addon pattern k + 1.
    void setAddons(uint32_t addons) { m_addons = addons; }
    void setAddon(uint32_t addons) { m_addons |= addons; }
    void removeAddon(uint32_t addons) { m_addons &= ~addons; }
    // 1 or 0: scripts read the answer as a number.
    uint32_t hasAddon(uint32_t addons) const { return (m_addons & addons) == addons ? 1 : 0; }
    uint32_t getAddons() const { return m_addons; }
    void setOnlyAddon(bool onlyAddon) { m_onlyAddon = onlyAddon; }
    bool isOnlyAddon() const { return m_onlyAddon; }
    void setCanDrawOnUI(bool canDraw) { m_canDrawOnUI = canDraw; }
    bool canDrawOnUI() const { return m_canDrawOnUI; }
    void setUseMountPattern(bool use) { m_useMountPattern = use; }
    bool isUseMountPattern() const { return m_useMountPattern; }
    void setShowOnMount(bool show) { m_showOnMount = show; }
    bool isShowOnMount() const { return m_showOnMount; }

    void setOnTop(bool onTop);
    void setOffset(int16_t x, int16_t y) { setOffsets(m_placements, x, y); }
    void setMountOffset(int16_t x, int16_t y) { setOffsets(m_mountPlacements, x, y); }
    // Only North, East, South and West have entries: other directions change nothing.
    void setOnTopByDir(Kvc::Direction direction, bool onTop) { setOnTopOf(m_placements, direction, onTop); }
    void setMountOnTopByDir(Kvc::Direction direction, bool onTop) { setOnTopOf(m_mountPlacements, direction, onTop); }
    void setDirOffset(Kvc::Direction direction, int8_t x, int8_t y, bool onTop) { setPlacement(m_placements, direction, x, y, onTop); }
    void setMountDirOffset(Kvc::Direction direction, int8_t x, int8_t y, bool onTop) { setPlacement(m_mountPlacements, direction, x, y, onTop); }
    // Directions beyond West read West's entry.
    const Placement& getPlacement(uint8_t direction, bool onMount) const;

    Kvc::Direction getDirection() const { return m_direction; }
    // The owner's four-way pattern direction; others are ignored.
    void setDirection(Kvc::Direction direction);

    // An unknown or empty name leaves the paperdoll without a shader.
    void setShader(std::string_view name);
    const std::shared_ptr<PainterShaderProgram>& getShader() const { return m_shader; }

    int getPhaseToDraw();
    // One layer of the paperdoll into the current draw target: nothing unless
    // its entry's on-top flag equals onTop. Phase 0 takes the paperdoll's own.
    void draw(const Point& dest, int phase, bool onMount, bool onTop, bool drawThings, const Color& color, LightSink* lightView);
    void drawLight(const Point& dest, bool onMount, LightSink* lightView);

private:
    using Placements = std::array<Placement, 4>;
    static void setOffsets(Placements& placements, int16_t x, int16_t y);
    static void setOnTopOf(Placements& placements, uint8_t direction, bool onTop);
    static void setPlacement(Placements& placements, uint8_t direction, int8_t x, int8_t y, bool onTop);
    void drawPatterns(ThingType& type, const Point& dest, int phase, int mountPattern, const Color& color, LightSink* lightView);

    // The light pass reads the phase the map pass drew last, on another thread.
    struct LastPhase
    {
        LastPhase() = default;
        LastPhase(const LastPhase& other) : value(other.value.load(std::memory_order_relaxed)) {}
        LastPhase& operator=(const LastPhase& other)
        {
            value.store(other.value.load(std::memory_order_relaxed), std::memory_order_relaxed);
            return *this;
        }
        std::atomic<int> value{ 0 };
    };

    uint8_t m_priority{ 1 };
    uint8_t m_headColor{ 0 };
    uint8_t m_bodyColor{ 0 };
    uint8_t m_legsColor{ 0 };
    uint8_t m_feetColor{ 0 };
    uint8_t m_speed{ 100 };
    uint8_t m_opacity{ 100 };
    uint16_t m_id;
    uint16_t m_thingId;
    uint32_t m_addons{ 0 };
    bool m_onlyAddon{ false };
    bool m_canDrawOnUI{ true };
    bool m_useMountPattern{ false };
    bool m_showOnMount{ true };
    ThingTypePtr m_thingType;
    float m_sizeFactor{ 1.0f };
    Timer m_animationTimer;
    Kvc::Direction m_direction{ Kvc::North };
    Placements m_placements{};
    Placements m_mountPlacements{};
    std::shared_ptr<PainterShaderProgram> m_shader;
    LastPhase m_lastPhase;
};
