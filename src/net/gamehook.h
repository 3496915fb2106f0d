#pragma once

#include <bitset>
#include <cstdint>
#include <string>

// What the network layer reads of the game model, which lives above it: the
// game writes its client version, features and world name here as they change.
class GameHook
{
public:
    static constexpr int FeatureCount = 138;

    uint16_t getClientVersion() const { return m_clientVersion; }
    void setClientVersion(uint16_t version) { m_clientVersion = version; }
    uint16_t getProtocolVersion() const { return m_protocolVersion; }
    void setProtocolVersion(uint16_t version) { m_protocolVersion = version; }
    // The tile and sprite size in pixels that the game configuration sets.
    uint8_t getSpriteSize() const { return m_spriteSize; }
    void setSpriteSize(uint8_t size) { m_spriteSize = size; }
    bool getFeature(int feature) const { return feature >= 0 && feature < FeatureCount && m_features.test(static_cast<size_t>(feature)); }
    void setFeature(int feature, bool enabled);
    const std::string& getWorldName() const { return m_worldName; }
    void setWorldName(const std::string& name) { m_worldName = name; }

    // The frame form and header space follow the client version.
    bool usesBlockFrames() const { return m_clientVersion >= 1405; }
    uint8_t getMaxHeaderSize() const { return usesBlockFrames() ? 7 : 8; }

private:
    uint16_t m_clientVersion{ 0 };
    uint16_t m_protocolVersion{ 0 };
    uint8_t m_spriteSize{ 32 };
    std::bitset<FeatureCount> m_features;
    std::string m_worldName;
};

extern GameHook g_gameHook;
