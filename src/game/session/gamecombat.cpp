#include "game/session/game.h"

#include "game/creatures/creature.h"
#include "game/creatures/localplayer.h"
#include "game/luavalues/gameluavalues.h"
#include "script/luaglobalfield.h"

namespace {

// From this protocol on the server matches a request by the creature's id.
constexpr uint16_t LastCountedSequenceVersion = 962;

uint32_t creatureIdOf(const CreaturePtr& creature)
{
    return creature ? creature->getCreatureId() : 0;
}

} // namespace

void Game::setAttackingCreature(const CreaturePtr& creature)
{
    if (creature == m_attackingCreature)
        return;
    const CreaturePtr old = std::exchange(m_attackingCreature, creature);
    g_lua.callGlobalField("g_game", "onAttackingCreatureChange", creature, old);
}

void Game::setFollowingCreature(const CreaturePtr& creature)
{
    if (creature == m_followingCreature)
        return;
    const CreaturePtr old = std::exchange(m_followingCreature, creature);
    g_lua.callGlobalField("g_game", "onFollowingCreatureChange", creature, old);
}

uint32_t Game::nextActionSequence(const CreaturePtr& creature)
{
    if (m_protocolVersion > LastCountedSequenceVersion) {
        if (creature)
            m_actionSequence = creature->getCreatureId();
    } else {
        ++m_actionSequence;
    }
    return m_actionSequence;
}

// No creature is nothing to attack; cancelAttack ends a target.
void Game::attack(CreaturePtr creature)
{
    if (creature)
        requestTarget(std::move(creature), true);
}

void Game::follow(CreaturePtr creature)
{
    if (creature)
        requestTarget(std::move(creature), false);
}

void Game::requestTarget(CreaturePtr creature, bool attacking)
{
    if (!canAct() || creature == m_localPlayer)
        return;
    // Asking for the current target again cancels it.
    if (creature == (attacking ? m_attackingCreature : m_followingCreature))
        creature = nullptr;
    // One target at a time: the other request ends first.
    if (creature && attacking && isFollowing())
        cancelFollow();
    else if (creature && !attacking && isAttacking())
        cancelAttack();
    if (attacking)
        setAttackingCreature(creature);
    else
        setFollowingCreature(creature);
    m_localPlayer->stopAutoWalk();
    const uint32_t sequence = nextActionSequence(creature);
    if (attacking)
        m_protocolGame->sendAttack(creatureIdOf(creature), sequence);
    else
        m_protocolGame->sendFollow(creatureIdOf(creature), sequence);
}

void Game::cancelAttackAndFollow()
{
    if (!canAct())
        return;
    if (isFollowing())
        setFollowingCreature(nullptr);
    if (isAttacking())
        setAttackingCreature(nullptr);
    m_localPlayer->stopAutoWalk();
    m_protocolGame->sendCancelAttackAndFollow();
    g_lua.callGlobalField("g_game", "onCancelAttackAndFollow");
}

void Game::processClearTarget(uint32_t sequence)
{
    if (isAttacking() && (sequence == 0 || sequence == m_actionSequence))
        cancelAttack();
}

void Game::processWalkCancel(Kvc::Direction direction)
{
    if (m_localPlayer)
        m_localPlayer->cancelWalk(direction);
}

template<typename T>
void Game::changeFightMode(T& field, T value, const char* hook)
{
    if (!canAct() || value == field)
        return;
    field = value;
    m_protocolGame->sendChangeFightModes(m_fightMode, m_chaseMode, m_safeFight, m_pvpMode);
    g_lua.callGlobalField("g_game", hook, value);
}

void Game::setFightMode(Kvc::FightModes mode)
{
    changeFightMode(m_fightMode, mode, "onFightModeChange");
}

void Game::setChaseMode(Kvc::ChaseModes mode)
{
    changeFightMode(m_chaseMode, mode, "onChaseModeChange");
}

void Game::setSafeFight(bool on)
{
    changeFightMode(m_safeFight, on, "onSafeFightChange");
}

void Game::setPVPMode(Kvc::PVPModes mode)
{
    if (getFeature(Kvc::GamePVPMode))
        changeFightMode(m_pvpMode, mode, "onPVPModeChange");
}
