#pragma once

#include "app/core/timer.h"
#include "game/base/position.h"
#include "game/objects/thing.h"

#include <cstdint>
#include <memory>

class Missile;
using MissilePtr = std::shared_ptr<Missile>;

// A projectile flying from one map position to another; it removes itself
// from the map when its flight is over.
class Missile : public Thing
{
public:
    static MissilePtr create() { return std::make_shared<Missile>(); }

    void draw(const Point& dest, bool drawThings, LightSink* lightView) override;
    // Ids beyond the missile types fall back to 0.
    void setId(uint32_t id) override;
    bool isMissile() const override { return true; }
    const ThingTypePtr& getThingType() const override { return resolveThingType(m_id, ThingCategoryMissile); }

    void setPath(const Position& from, const Position& to);
    // Direction and patterns without a flight, for the missile widget.
    void setDirection(Kvc::Direction direction);

    // Where a draw now puts the missile relative to its source, unscaled.
    Point flightOffset() const;

    Kvc::Direction getDirection() const { return m_direction; }
    float getDuration() const { return m_duration; }
    uint8_t getDistance() const { return m_distance; }
    const Point& getPixelDelta() const { return m_delta; }
    void setSource(uint8_t source) { m_source = source; }
    uint8_t getSource() const { return m_source; }

private:
    void setDirectionAndPattern(Kvc::Direction direction);

    Timer m_flightTimer;
    Point m_delta;
    float m_duration{ 0 };
    Kvc::Direction m_direction{ Kvc::InvalidDirection };
    uint8_t m_distance{ 0 };
    uint8_t m_source{ 0 };
};
