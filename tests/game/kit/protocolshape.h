#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>

namespace qentest {

// Feature numbers that change the layout of the server messages the kit
// writes; the numbering is the client's.
namespace wirefeature {
inline constexpr int ProtocolChecksum = 1;
inline constexpr int PlayerMounts = 12;
inline constexpr int EnvironmentEffect = 13;
inline constexpr int CreatureEmblems = 14;
inline constexpr int ItemAnimationPhase = 15;
inline constexpr int ClientPing = 24;
inline constexpr int MapMovePosition = 31;
inline constexpr int LoginPending = 35;
inline constexpr int NewSpeedLaw = 36;
inline constexpr int ThingMarks = 41;
inline constexpr int LooktypeU16 = 42;
inline constexpr int PlayerAddons = 44;
inline constexpr int MessageStatements = 45;
inline constexpr int MessageLevel = 46;
inline constexpr int CreatureIcons = 54;
inline constexpr int LoginPacketEncryption = 63;
inline constexpr int LevelU16 = 78;
inline constexpr int Soul = 79;
inline constexpr int IngameStore = 73;
inline constexpr int TournamentPackets = 92;
inline constexpr int CreatureShader = 102;
inline constexpr int CreatureAttachedEffect = 103;
inline constexpr int CountU16 = 104;
inline constexpr int DynamicBugReporter = 111;
inline constexpr int WingsAurasEffectsShader = 118;
inline constexpr int TileAddThingWithStackpos = 124;
inline constexpr int CreaturePaperdoll = 128;
}

// The client version and feature set a server message is written for.
struct ProtocolShape
{
    static constexpr int FeatureCount = 160;

    uint16_t clientVersion{ 772 };
    std::bitset<FeatureCount> features;

    ProtocolShape() = default;
    ProtocolShape(uint16_t version, std::initializer_list<int> on) : clientVersion(version)
    {
        for (const int feature : on)
            features.set(static_cast<size_t>(feature));
    }

    // Client 772 as its scripts set it up.
    static ProtocolShape client772()
    {
        using namespace wirefeature;
        return { 772, { ClientPing, MessageStatements, LoginPacketEncryption, LevelU16, Soul } };
    }

    bool has(int feature) const { return feature >= 0 && feature < FeatureCount && features.test(static_cast<size_t>(feature)); }
    ProtocolShape& set(int feature, bool on = true)
    {
        features.set(static_cast<size_t>(feature), on);
        return *this;
    }
};

}
