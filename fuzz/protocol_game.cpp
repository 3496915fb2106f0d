// Outside bytes as one server message through the game connection: the
// low three bits of the first byte pick the client version (the protocol version follows it) and its high five
// bits groups of layout features (map, belongings, the player's messages), the
// next two bytes the features that shape the login-phase messages, the rest
// is the message. A message may be refused or logged, never read past its end.
#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "game/game.h"
#include "game/gameconfig.h"
#include "game/map/map.h"
#include "game/protocol/protocolgame.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"
#include "resources/resourcemanager.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr std::array<uint16_t, 8> Versions{ 772, 845, 855, 1098, 1200, 1281, 1405, 1523 };
constexpr std::array<uint8_t, 16> Features{ Kvc::GameProtocolChecksum, Kvc::GameAccountNames, Kvc::GameChallengeOnLogin,
                                            Kvc::GamePenalityOnDeath, Kvc::GameClientPing, Kvc::GameExtendedClientPing,
                                            Kvc::GameLoginPending, Kvc::GameNewSpeedLaw, Kvc::GameMessageSizeCheck,
                                            Kvc::GameLoginPacketEncryption, Kvc::GameDeathType, Kvc::GameIngameStore,
                                            Kvc::GameSessionKey, Kvc::GameTournamentPackets, Kvc::GameDynamicBugReporter,
                                            Kvc::GameBosstiary };
constexpr std::array<uint8_t, 3> MapFeatures{ Kvc::GameEnvironmentEffect, Kvc::GameMapMovePosition,
                                              Kvc::GameTileAddThingWithStackpos };

// One group per bit of the first byte's high five bits: map effects,
// containers and the player's levels; map moves, outfits and capacities;
// tile stack positions, mounts and skill statistics; counts and texts with
// additional skills and states; extra looks and NPC names with modes,
// premium and goods. The player features of the first three bits together
// are the recent clients' player layout.
const std::array<std::vector<uint8_t>, 5> LayoutGroups{ {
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

class FuzzProtocolGame : public ProtocolGame
{
public:
    using ProtocolGame::onRecv;
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        g_logger.setLevel(Fw::LogFatal);
        g_gameConfig.setLastSupportedVersion(1600);
        // Unreadable messages go to "packet.log" of the write directory.
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qen-fuzz-protocol-game";
        std::filesystem::create_directories(folder);
        g_resources.init(nullptr);
        g_resources.setWriteDir(folder.string());
        g_dispatcher.init();
        g_map.init();
        return true;
    }();
    (void)ready;
    if (size < 3)
        return 0;

    g_game.setClientVersion(Versions[data[0] % Versions.size()]);
    // Effect lists, message modes and other protocol-versioned layouts
    // follow the client version.
    g_game.setProtocolVersion(g_game.getClientVersion());
    // Byte 0xBA reads the soulseal list with the task board, the old hunting
    // basics without: the recent clients take the first.
    g_game.setFeature(Kvc::GameTaskboard, g_game.getClientVersion() >= 1405);
    const unsigned mask = data[1] | (data[2] << 8);
    for (size_t i = 0; i < Features.size(); ++i)
        g_game.setFeature(Features[i], (mask >> i) & 1);
    for (size_t group = 0; group < LayoutGroups.size(); ++group) {
        for (const uint8_t feature : LayoutGroups[group])
            g_game.setFeature(feature, (data[0] >> (3 + group)) & 1);
    }

    const auto protocol = std::make_shared<FuzzProtocolGame>();
    const auto message = std::make_shared<InputMessage>();
    message->reset();
    message->reserveHeader(0);
    const auto body = static_cast<uint32_t>(std::min<size_t>(size - 3, InputMessage::BufferSize - message->getHeaderPos()));
    if (body > 0)
        message->appendBytes(data + 3, body);
    protocol->onRecv(message);
    // Each input starts from an empty map; the events the message and the
    // clean posted run as the processing loop would run them.
    g_map.cleanSession();
    g_dispatcher.poll();
    return 0;
}
