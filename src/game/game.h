#pragma once

#include "game/declarations.h"
#include "game/gameenums.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <bitset>
#include <cstdint>

// The game session: versions and features, the session's protocol, the
// local player, its targets and open containers. Processing thread only.
class Game
{
public:
    static constexpr int FeatureCount = 138;

    // The coefficients of the server's step-speed law.
    struct SpeedFormula
    {
        double a{ 0 };
        double b{ 0 };
        double c{ 0 };
    };

    uint16_t getProtocolVersion() const { return m_protocolVersion; }
    // Throws stdext::exception while online or for a version it cannot speak.
    void setProtocolVersion(uint16_t version);
    uint16_t getClientVersion() const { return m_clientVersion; }
    // Clears every feature.
    void setClientVersion(uint16_t version);

    // Throws std::out_of_range above the last feature.
    bool getFeature(uint8_t feature) const;
    void setFeature(uint8_t feature, bool enabled);
    void enableFeature(uint8_t feature) { setFeature(feature, true); }
    void disableFeature(uint8_t feature) { setFeature(feature, false); }

    bool isOnline() const { return m_protocolGame && m_online; }
    bool isLogging() const { return m_protocolGame && !m_online; }
    bool isDead() const { return isOnline() && m_dead; }
    void setOnline(bool online) { m_online = online; }
    void setDead(bool dead) { m_dead = dead; }
    const GameProtocolPtr& getProtocolGame() const { return m_protocolGame; }
    void setProtocolGame(const GameProtocolPtr& protocol) { m_protocolGame = protocol; }

    uint16_t getServerBeat() const { return m_serverBeat; }
    void setServerBeat(uint16_t beat) { m_serverBeat = beat; }
    const SpeedFormula& getSpeedFormula() const { return m_speedFormula; }
    void setSpeedFormula(const SpeedFormula& formula) { m_speedFormula = formula; }
    bool hasSpeedFormula() const { return m_speedFormula.a != 0 && m_speedFormula.b != 0 && m_speedFormula.c != 0; }

    const LocalPlayerPtr& getLocalPlayer() const { return m_localPlayer; }
    void setLocalPlayer(const LocalPlayerPtr& player) { m_localPlayer = player; }
    const CreaturePtr& getAttackingCreature() const { return m_attackingCreature; }
    void setAttackingCreature(const CreaturePtr& creature) { m_attackingCreature = creature; }
    const CreaturePtr& getFollowingCreature() const { return m_followingCreature; }
    void setFollowingCreature(const CreaturePtr& creature) { m_followingCreature = creature; }
    // Until the player actions send them, these only record the request.
    void attack(const CreaturePtr& creature) { m_attackingCreature = creature; }
    void follow(const CreaturePtr& creature) { m_followingCreature = creature; }
    void sendTyping(bool typing) { m_lastTypingSent = typing; }
    bool getLastTypingSent() const { return m_lastTypingSent; }

    ContainerPtr getContainer(int id) const;
    void setContainer(int id, const ContainerPtr& container);
    void removeContainer(int id) { m_containers.erase(id); }
    const boost::unordered_flat_map<int, ContainerPtr>& getContainers() const { return m_containers; }

    bool isTileThingLuaCallback() const { return m_tileThingLuaCallback; }
    void setTileThingLuaCallback(bool enabled) { m_tileThingLuaCallback = enabled; }

private:
    static void checkFeature(uint8_t feature);

    LocalPlayerPtr m_localPlayer;
    CreaturePtr m_attackingCreature;
    CreaturePtr m_followingCreature;
    GameProtocolPtr m_protocolGame;
    bool m_tileThingLuaCallback{ false };
    bool m_online{ false };
    bool m_dead{ false };
    bool m_lastTypingSent{ false };
    uint16_t m_serverBeat{ 50 };
    uint16_t m_protocolVersion{ 0 };
    uint16_t m_clientVersion{ 0 };
    SpeedFormula m_speedFormula;
    std::bitset<FeatureCount> m_features;
    boost::unordered_flat_map<int, ContainerPtr> m_containers;
};

extern Game g_game;
