#pragma once

// The selector bytes in front of the messages of the game protocol's receive
// fuzzer: the low three bits of the first byte pick the client version, its
// high five bits groups of layout features, the next two bytes the features
// of the login-phase messages. The fourth byte: its low two bits the hooks,
// bit 2 the same hooks on the protocol object's "onOpcode" field, bits 3 to
// 5 the protocol version (0: the client version's), bit 6 the item layout
// features, bit 7 several messages, each behind its uint16 size
// (little-endian), instead of one.
#include "net/gamefeature.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace protocolgameselector {

inline constexpr std::array<uint16_t, 8> Versions{ 772, 845, 855, 1098, 1200, 1281, 1405, 1523 };
// Each on one side of the versions the readers compare the protocol with.
inline constexpr std::array<uint16_t, 7> ProtocolVersions{ 1100, 1203, 1220, 1230, 1281, 1410, 1500 };
inline constexpr std::array<uint8_t, 16> Features{ Kvc::GameProtocolChecksum, Kvc::GameAccountNames, Kvc::GameChallengeOnLogin,
                                            Kvc::GamePenalityOnDeath, Kvc::GameClientPing, Kvc::GameExtendedClientPing,
                                            Kvc::GameLoginPending, Kvc::GameNewSpeedLaw, Kvc::GameMessageSizeCheck,
                                            Kvc::GameLoginPacketEncryption, Kvc::GameDeathType, Kvc::GameIngameStore,
                                            Kvc::GameSessionKey, Kvc::GameTournamentPackets, Kvc::GameDynamicBugReporter,
                                            Kvc::GameBosstiary };
// One group per bit of the first byte's high five bits: map effects,
// containers and the player's levels; map moves, outfits and capacities;
// tile stack positions, mounts and skill statistics; counts and texts with
// additional skills and states; extra looks and NPC names with modes,
// premium and goods. The player features of the first three bits together
// are the recent clients' player layout.
inline const std::array<std::vector<uint8_t>, 5> LayoutGroups{ {
    { Kvc::GameEnvironmentEffect, Kvc::GameContainerPagination, Kvc::GameContainerFilter, Kvc::GameDoubleHealth, Kvc::GameDoubleFreeCapacity,
      Kvc::GameDoubleExperience, Kvc::GameLevelU16, Kvc::GameLevelPercentU16, Kvc::GameDoubleSkills, Kvc::GameBaseSkillU16 },
    { Kvc::GameMapMovePosition, Kvc::GameNewOutfitProtocol, Kvc::GameLooktypeU16, Kvc::GamePlayerAddons, Kvc::GameTotalCapacity,
      Kvc::GameExperienceBonus, Kvc::GameSoul, Kvc::GamePlayerStamina, Kvc::GameSkillsBase, Kvc::GamePlayerRegenerationTime,
      Kvc::GameOfflineTrainingTime },
    { Kvc::GameTileAddThingWithStackpos, Kvc::GamePlayerMounts, Kvc::GamePlayerFamiliars, Kvc::GameConcotions, Kvc::GameCharacterSkillStats,
      Kvc::GameVocationMonk },
    { Kvc::GameCountU16, Kvc::GameItemShader, Kvc::GameWritableDate, Kvc::GameAdditionalSkills, Kvc::GameLeechAmount,
      Kvc::GameForgeSkillStats, Kvc::GamePlayerStateU16, Kvc::GamePlayerStateCounter },
    { Kvc::GameWingsAurasEffectsShader, Kvc::GameNameOnNpcTrade, Kvc::GameAttackSeq, Kvc::GameTacticsWithoutFightMode,
      Kvc::GamePVPMode, Kvc::GamePremiumExpiration, Kvc::GamePrey, Kvc::GameUshortSpell, Kvc::GameDoublePlayerGoodsMoney,
      Kvc::GameDoubleShopSellAmount },
} };
// What an item carries behind its id: loot and quiver flags or a container
// type, podium looks, a tier, charges, a duration and a kit's id.
inline const std::vector<uint8_t> ItemFeatures{ Kvc::GameThingQuickLoot, Kvc::GameThingQuiver, Kvc::GameThingPodium,
                                                Kvc::GameThingUpgradeClassification, Kvc::GameThingCounter, Kvc::GameThingClock,
                                                Kvc::GameThingPodiumItemType, Kvc::GameContainerTypes, Kvc::GameWrapKit };

enum HookMode : uint8_t { NoHooks, WalkingHooks, FailingHooks, LogoutHooks };

inline constexpr uint8_t HookModeBits = 3;
inline constexpr uint8_t OpcodeHookBit = 1u << 2;
inline constexpr uint8_t ProtocolVersionShift = 3;
inline constexpr uint8_t ItemFeaturesBit = 1u << 6;
inline constexpr uint8_t SequenceBit = 1u << 7;

inline constexpr size_t SelectorSize = 4;

// The protocol version the fourth byte names; 0 follows the client version.
inline uint16_t protocolVersionOf(uint8_t fourth, uint16_t clientVersion)
{
    const unsigned index = (fourth >> ProtocolVersionShift) & 7;
    return index == 0 ? clientVersion : ProtocolVersions[index - 1];
}

// The selector that reads a message closest to its version and features:
// the latest version listed not after it, the protocol version likewise
// (0: the client version's), each group with a feature it names, and the
// login features it names.
inline std::array<uint8_t, SelectorSize> selectorFor(uint16_t version, const std::vector<uint8_t>& features, uint8_t hooks,
                                                     uint16_t protocolVersion = 0)
{
    auto named = [&](uint8_t feature) { return std::find(features.begin(), features.end(), feature) != features.end(); };
    size_t versionIndex = 0;
    for (size_t i = 0; i < Versions.size(); ++i) {
        if (Versions[i] <= version)
            versionIndex = i;
    }
    std::array<uint8_t, SelectorSize> selector{ static_cast<uint8_t>(versionIndex), 0, 0, hooks };
    for (size_t group = 0; group < LayoutGroups.size(); ++group) {
        if (std::any_of(LayoutGroups[group].begin(), LayoutGroups[group].end(), named))
            selector[0] |= static_cast<uint8_t>(1u << (3 + group));
    }
    for (size_t i = 0; i < Features.size(); ++i) {
        if (named(Features[i]))
            selector[1 + i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    }
    if (std::any_of(ItemFeatures.begin(), ItemFeatures.end(), named))
        selector[3] |= ItemFeaturesBit;
    if (protocolVersion != 0 && protocolVersion != Versions[versionIndex]) {
        for (size_t i = 0; i < ProtocolVersions.size(); ++i) {
            if (ProtocolVersions[i] <= protocolVersion)
                selector[3] = static_cast<uint8_t>((selector[3] & ~(7u << ProtocolVersionShift)) | ((i + 1) << ProtocolVersionShift));
        }
    }
    return selector;
}

}
