#pragma once

#include "app/core/timer.h"
#include "game/objects/thing.h"

#include <cstdint>
#include <memory>

class Effect;
using EffectPtr = std::shared_ptr<Effect>;

// A magic effect shown on a tile for the length of its animation; it removes
// itself from the map when its time is over unless it is permanent.
class Effect : public Thing
{
public:
    static EffectPtr create() { return std::make_shared<Effect>(); }

    void draw(const Point& dest, bool drawThings, LightSink* lightView) override;
    // Only ids of existing effect types are taken.
    void setId(uint32_t id) override;
    void setPosition(const Position& position, uint8_t stackPos = 0) override;
    bool isEffect() const override { return true; }
    void onAppear() override;
    const ThingTypePtr& getThingType() const override { return resolveThingType(m_id, ThingCategoryEffect); }

    // Whether this new effect should wait because an equal one (other) is
    // still showing; when it should, its start delay is set.
    bool queueBehind(const Effect& other);

    // The phase a draw now shows, or -1 when it shows nothing; advances
    // the animation as a draw does.
    int phaseToDraw();
    // The sprite patterns a draw now uses, relative to the map's centre.
    Point patternToDraw() const;

    uint16_t getDuration() const { return m_duration; }
    uint16_t getStartDelay() const { return m_startDelay; }
    int64_t getElapsed() const { return m_animationTimer.ticksElapsed(); }
    void setSource(uint8_t source) { m_source = source; }
    uint8_t getSource() const { return m_source; }
    void setPermanent(bool permanent) { m_permanent = permanent; }
    bool isPermanent() const { return m_permanent; }

private:
    uint16_t ticksPerPhase() const;
    void scheduleRemoval(int delay);

    Timer m_animationTimer;
    uint16_t m_duration{ 0 };
    uint16_t m_startDelay{ 0 };
    uint8_t m_source{ 0 };
    bool m_permanent{ false };
};
