#pragma once

#include "app/stdext/relaxedatomic.h"

#include <cstdint>
#include <vector>

class DatBytes;
class FileStream;
class Timer;

namespace kvengine::protobuf::appearances {
class SpriteAnimation;
}

// The animation timing of one thing type: its phases, how long each lasts,
// how the sequence loops and where it starts. Its sequence is shared by
// every thing of the type; it advances only on the processing thread, in
// the map pass, while other passes only read the current phase.
class Animator
{
public:
    struct PhaseDuration
    {
        bool operator==(const PhaseDuration&) const = default;
        uint16_t minimum{ 0 };
        uint16_t maximum{ 0 };
    };

    // The enhanced-animation block of a thing-file frame group, whose phase
    // count the record gave before it.
    void loadFromDat(int phases, FileStream& stream);
    void loadFromDat(int phases, DatBytes& bytes);
    void loadFromCatalogue(const kvengine::protobuf::appearances::SpriteAnimation& animation);
    void saveToDat(FileStream& stream) const;

    // Advances the shared sequence to the clock and gives the phase to draw.
    uint8_t phaseToDraw();
    // A sequence of the caller's own timer; factor 2 runs twice as fast.
    // A factor of 0 or below (a creature without speed) shows phase 0.
    int phaseForTimer(Timer& timer, float factor) const;
    void jumpToPhase(int phase);
    void restart();
    int pickStartPhase() const;
    int nextPingPongPhase();
    int nextLoopPhase();
    uint16_t pickPhaseDuration(int phase) const;
    void syncToClock();
    // The maxima of all phases times the passes, saturated at 65535.
    uint16_t totalDuration() const;

    int getAnimationPhases() const { return m_phaseCount; }
    const std::vector<PhaseDuration>& getPhaseDurations() const { return m_phaseDurations; }
    bool isAsync() const { return m_async; }
    int8_t getLoop() const { return m_loop; }
    int8_t getStartPhase() const { return m_startPhase; }
    int32_t getLoopType() const { return m_loopType; }
    uint16_t getMinDuration() const { return m_minDuration; }
    uint8_t getCurrentPhase() const { return m_currentPhase; }
    uint16_t getCurrentDuration() const { return m_currentDuration; }
    bool isComplete() const { return m_complete; }
    uint8_t getCurrentLoop() const { return m_currentLoop; }

private:
    template<typename Reader>
    void readDat(int phases, Reader& stream);
    void pickCurrentPhase();
    // The next phase of an endless or counted sequence; sets ends when the
    // sequence is over instead.
    int nextLoopPhase(bool& ends);

    uint16_t m_phaseCount{ 0 };
    std::vector<PhaseDuration> m_phaseDurations;
    bool m_async{ false };
    int8_t m_loop{ 0 };
    int8_t m_startPhase{ 0 };
    int32_t m_loopType{ 1 };
    uint16_t m_minDuration{ 0 };
    // The map pass moves it; widget and light passes read it beside that pass.
    stdext::relaxed_atomic<uint8_t> m_currentPhase{ 0 };
    uint16_t m_currentDuration{ 0 };
    int64_t m_lastPhaseTicks{ 0 };
    bool m_complete{ false };
    uint8_t m_currentLoop{ 0 };
    bool m_pingPongBackwards{ false };
};
