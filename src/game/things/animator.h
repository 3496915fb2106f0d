#pragma once

#include <cstdint>
#include <vector>

class FileStream;

namespace kvengine::protobuf::appearances {
class SpriteAnimation;
}

// The animation timing of one thing type: its phases, how long each lasts,
// how the sequence loops and where it starts. Thing types own it; the
// sequencing that draws phases over time comes with the game model.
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
    void loadFromCatalogue(const kvengine::protobuf::appearances::SpriteAnimation& animation);

    int getAnimationPhases() const { return m_phaseCount; }
    const std::vector<PhaseDuration>& getPhaseDurations() const { return m_phaseDurations; }
    bool isAsync() const { return m_async; }
    int8_t getLoop() const { return m_loop; }
    int8_t getStartPhase() const { return m_startPhase; }
    int32_t getLoopType() const { return m_loopType; }
    uint16_t getMinDuration() const { return m_minDuration; }
    uint8_t getCurrentPhase() const { return m_currentPhase; }

private:
    void pickCurrentPhase();

    uint16_t m_phaseCount{ 0 };
    std::vector<PhaseDuration> m_phaseDurations;
    bool m_async{ false };
    int8_t m_loop{ 0 };
    int8_t m_startPhase{ 0 };
    int32_t m_loopType{ 1 };
    uint16_t m_minDuration{ 0 };
    uint8_t m_currentPhase{ 0 };
};
