#include "game/protocol/core/protocolgame.h"

#include "app/core/logger.h"
#include "game/session/game.h"
#include "net/outputmessage.h"

#include <algorithm>
#include <limits>

// The requests of the character-progress windows: prey, forge, imbuing,
// rewards, weapon proficiency and the task board.

namespace {

namespace clientop {
constexpr uint8_t TaskBoardAction = 0x5F;
constexpr uint8_t ImbuementDurations = 0x60;
constexpr uint8_t ImbuementWindowAction = 0xB2;
constexpr uint8_t WeaponProficiency = 0xB3;
constexpr uint8_t ForgeEnter = 0xBF;
constexpr uint8_t ForgeBrowseHistory = 0xC0;
constexpr uint8_t ApplyImbuement = 0xD5;
constexpr uint8_t ClearImbuement = 0xD6;
constexpr uint8_t CloseImbuingWindow = 0xD7;
constexpr uint8_t OpenRewardWall = 0xD8;
constexpr uint8_t OpenRewardHistory = 0xD9;
constexpr uint8_t GetRewardDaily = 0xDA;
constexpr uint8_t PreyAction = 0xEB;
constexpr uint8_t PreyRequest = 0xED;
}

constexpr uint8_t ImbuementItemAction = 1;
constexpr uint8_t ProficiencyApply = 3;
constexpr uint16_t ImbuementFlagUntil = 1510;
constexpr uint32_t ProgressByteMax = std::numeric_limits<uint8_t>::max();

uint8_t byteOrMax(uint32_t value) { return static_cast<uint8_t>(std::min(value, ProgressByteMax)); }

} // namespace

void ProtocolGame::sendPreyAction(uint8_t slot, uint8_t action, uint16_t index)
{
    const bool byteValue = action == 2 || action == 5;
    // The value would reach the server as another prey choice.
    if (byteValue && index > ProgressByteMax) {
        g_logger.error("ProtocolGame::sendPreyAction: value {} does not fit its field", index);
        return;
    }
    const auto message = requestOf(clientop::PreyAction);
    message->addU8(slot);
    message->addU8(action);
    if (byteValue)
        message->addU8(static_cast<uint8_t>(index));
    else if (action == 4)
        message->addU16(index);
    send(message);
}

void ProtocolGame::sendPreyRequest() { sendOpcode(clientop::PreyRequest); }
void ProtocolGame::sendOpenPortableForge() { sendOpcode(clientop::PreyRequest); }

void ProtocolGame::sendForgeRequest(Kvc::ForgeAction_t action, bool a, uint16_t b, uint8_t c, uint16_t d, bool e, bool f)
{
    const auto message = requestOf(clientop::ForgeEnter);
    message->addU8(action);
    if (action == 0 || action == 1) {
        message->addU8(a ? 1 : 0);
        message->addU16(b);
        message->addU8(c);
        message->addU16(d);
        message->addU8(e ? 1 : 0);
        message->addU8(f ? 1 : 0);
    }
    send(message);
}

void ProtocolGame::sendForgeBrowseHistory(uint16_t page)
{
    // A cut page number would browse another page.
    if (page > ProgressByteMax) {
        g_logger.error("ProtocolGame::sendForgeBrowseHistory: page {} does not fit its field", page);
        return;
    }
    sendU8Request(clientop::ForgeBrowseHistory, static_cast<uint8_t>(page));
}

void ProtocolGame::sendApplyImbuement(uint8_t slot, uint32_t imbuementId, bool protectionCharm)
{
    const auto message = requestOf(clientop::ApplyImbuement);
    message->addU8(slot);
    message->addU32(imbuementId);
    if (g_game.getClientVersion() < ImbuementFlagUntil)
        message->addU8(protectionCharm ? 1 : 0);
    send(message);
}

void ProtocolGame::sendClearImbuement(uint8_t slot) { sendU8Request(clientop::ClearImbuement, slot); }
void ProtocolGame::sendCloseImbuingWindow() { sendOpcode(clientop::CloseImbuingWindow); }
void ProtocolGame::sendImbuementDurations(bool open) { sendU8Request(clientop::ImbuementDurations, open ? 1 : 0); }

void ProtocolGame::sendImbuementWindowAction(uint8_t action, uint16_t itemId, const Position& position, uint8_t stackPos)
{
    const auto message = requestOf(clientop::ImbuementWindowAction);
    message->addU8(action);
    if (action == ImbuementItemAction) {
        addPosition(message, position);
        message->addU16(itemId);
        message->addU8(stackPos);
    }
    send(message);
}

void ProtocolGame::sendWeaponProficiencyAction(uint8_t action, uint16_t itemId)
{
    const auto message = requestOf(clientop::WeaponProficiency);
    message->addU8(action);
    if (action == 0 || action == 2)
        message->addU16(itemId);
    send(message);
}

void ProtocolGame::sendWeaponProficiencyApply(uint16_t itemId, const Bytes& a, const Bytes& b)
{
    // The count is one byte: never announce fewer pairs than follow.
    const size_t pairs = std::min({ a.size(), b.size(), size_t{ ProgressByteMax } });
    const auto message = requestOf(clientop::WeaponProficiency);
    message->addU8(ProficiencyApply);
    message->addU16(itemId);
    message->addU8(static_cast<uint8_t>(pairs));
    for (size_t i = 0; i < pairs; ++i) {
        message->addU8(a[i]);
        message->addU8(b[i]);
    }
    send(message);
}

void ProtocolGame::sendOpenRewardWall() { sendOpcode(clientop::OpenRewardWall); }
void ProtocolGame::sendOpenRewardHistory() { sendOpcode(clientop::OpenRewardHistory); }

void ProtocolGame::sendGetRewardDaily(uint8_t bonusShrine, const std::map<uint16_t, uint8_t>& itemCounts)
{
    // The count is one byte: never announce fewer entries than follow.
    const size_t entries = std::min(itemCounts.size(), size_t{ ProgressByteMax });
    const auto message = requestOf(clientop::GetRewardDaily);
    message->addU8(bonusShrine);
    message->addU8(static_cast<uint8_t>(entries));
    size_t written = 0;
    for (const auto& [itemId, count] : itemCounts) {
        if (written++ == entries)
            break;
        message->addU16(itemId);
        message->addU8(count);
    }
    send(message);
}

void ProtocolGame::sendTaskBoardAction(uint8_t action, uint32_t first, uint32_t second)
{
    const auto message = requestOf(clientop::TaskBoardAction);
    switch (action) {
        case 0: case 1: case 3: case 4: case 6: case 10:
            message->addU8(action);
            break;
        case 2: case 5: case 7: case 8: case 9:
            message->addU8(action);
            message->addU8(byteOrMax(first));
            break;
        case 11:
            message->addU8(action);
            message->addU8(byteOrMax(first));
            message->addU8(byteOrMax(second));
            break;
        case 12: case 13: case 14:
            message->addU8(action);
            message->addU16(static_cast<uint16_t>(first));
            break;
        case 15: case 16:
            message->addU8(action);
            message->addU16(static_cast<uint16_t>(first));
            message->addU16(static_cast<uint16_t>(second));
            break;
        default:
            g_logger.error("Unknown task board action option {}", action);
            return;
    }
    send(message);
}
