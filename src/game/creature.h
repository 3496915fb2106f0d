#pragma once

#include "game/direction.h"
#include "game/thing.h"

#include <cstdint>

struct MapPlacement;

// A creature as the tiles see it: whether it blocks, can be seen, and
// where its current step goes. Walking and drawing fill it in later.
class Creature : public Thing
{
public:
    bool isCreature() const override { return true; }
    const ThingTypePtr& getThingType() const override { return resolveThingType(m_id, ThingCategoryCreature); }
    void setId(uint16_t id) override { m_id = id; }
    // The server's id of the creature, apart from the id of its look.
    uint32_t getCreatureId() const { return m_creatureId; }
    void setCreatureId(uint32_t id) { m_creatureId = id; }

    bool isPassable() const { return m_passable; }
    void setPassable(bool passable) { m_passable = passable; }
    bool isInvisible() const { return m_invisible; }
    void setInvisible(bool invisible) { m_invisible = invisible; }
    // Players stay visible to the walk test even when invisible.
    bool canBeSeen() const { return !m_invisible || isPlayer(); }

    // 0 to 100 from the server; 101 until it is sent.
    uint8_t getHealthPercent() const { return m_healthPercent; }
    void setHealthPercent(uint8_t percent) { m_healthPercent = percent; }
    bool isDead() const { return m_healthPercent == 0; }

    bool isWalking() const { return m_walking; }
    void setWalking(bool walking) { m_walking = walking; }
    virtual void stopWalk() { m_walking = false; }
    // Brings the step under way up to the clock; the walk timing fills it in.
    void advanceStep() {}
    // Walk time elapsed over the step duration.
    float getStepProgress() const { return m_stepProgress; }
    void setStepProgress(float progress) { m_stepProgress = progress; }
    const Position& getLastStepFromPosition() const { return m_lastStepFrom; }
    const Position& getLastStepToPosition() const { return m_lastStepTo; }
    Kvc::Direction getWalkDirection() const { return m_walkDirection; }
    void setLastStep(const Position& from, const Position& to, Kvc::Direction direction);
    // Pixels the creature is lifted by the things beneath it.
    int getDrawElevation() const { return m_drawElevation; }
    void setDrawElevation(int elevation) { m_drawElevation = elevation; }

    virtual void drawInformation(const MapPlacement& /*placement*/, const Point& /*dest*/, int /*drawFlags*/) {}

private:
    Position m_lastStepFrom;
    Position m_lastStepTo;
    uint32_t m_creatureId{ 0 };
    float m_stepProgress{ 0.0f };
    int m_drawElevation{ 0 };
    uint8_t m_healthPercent{ 101 };
    Kvc::Direction m_walkDirection{ Kvc::InvalidDirection };
    bool m_passable{ false };
    bool m_invisible{ false };
    bool m_walking{ false };

    // Paperdolls worn over the outfit, in priority order (creaturepaperdolls.cpp).
public:
    void attachPaperdoll(const PaperdollPtr& paperdoll);
    bool detachPaperdollById(uint16_t id);
    PaperdollPtr getPaperdollById(uint16_t id) const;
    bool hasPaperdoll(uint16_t id) const { return getPaperdollById(id) != nullptr; }
    void clearPaperdolls();
    // The server's slot of a paperdoll is its priority.
    bool detachPaperdollsInSlot(uint8_t slot);
    const std::vector<PaperdollPtr>& getPaperdolls() const { return m_paperdolls; }
    // For a turn: the four-way direction every paperdoll with a type shows.
    void turnPaperdolls(Kvc::Direction patternDirection);

private:
    std::vector<PaperdollPtr> m_paperdolls;
};
