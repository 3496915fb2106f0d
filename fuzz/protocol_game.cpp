// Outside bytes as one server message through the game connection: the
// first byte picks the client version, the next two the features that shape
// the login-phase messages, the rest is the message. A message may be
// refused or logged, never read past its end.
#include "app/core/logger.h"
#include "game/game.h"
#include "game/gameconfig.h"
#include "game/protocol/protocolgame.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"
#include "resources/resourcemanager.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace {

constexpr std::array<uint16_t, 8> Versions{ 772, 845, 855, 1098, 1200, 1281, 1405, 1523 };
constexpr std::array<uint8_t, 16> Features{ Kvc::GameProtocolChecksum, Kvc::GameAccountNames, Kvc::GameChallengeOnLogin,
                                            Kvc::GamePenalityOnDeath, Kvc::GameClientPing, Kvc::GameExtendedClientPing,
                                            Kvc::GameLoginPending, Kvc::GameNewSpeedLaw, Kvc::GameMessageSizeCheck,
                                            Kvc::GameLoginPacketEncryption, Kvc::GameDeathType, Kvc::GameIngameStore,
                                            Kvc::GameSessionKey, Kvc::GameTournamentPackets, Kvc::GameDynamicBugReporter,
                                            Kvc::GameBosstiary };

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
        return true;
    }();
    (void)ready;
    if (size < 3)
        return 0;

    g_game.setClientVersion(Versions[data[0] % Versions.size()]);
    // Byte 0xBA reads the soulseal list with the task board, the old hunting
    // basics without: the recent clients take the first.
    g_game.setFeature(Kvc::GameTaskboard, g_game.getClientVersion() >= 1405);
    const unsigned mask = data[1] | (data[2] << 8);
    for (size_t i = 0; i < Features.size(); ++i)
        g_game.setFeature(Features[i], (mask >> i) & 1);

    const auto protocol = std::make_shared<FuzzProtocolGame>();
    const auto message = std::make_shared<InputMessage>();
    message->reset();
    message->reserveHeader(0);
    const auto body = static_cast<uint32_t>(std::min<size_t>(size - 3, InputMessage::BufferSize - message->getHeaderPos()));
    if (body > 0)
        message->appendBytes(data + 3, body);
    protocol->onRecv(message);
    return 0;
}
