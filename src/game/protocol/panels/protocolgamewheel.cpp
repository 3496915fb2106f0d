#include "game/protocol/core/protocolgame.h"

#include "app/core/logger.h"
#include "game/session/game.h"
#include "game/records/wheelgemdata.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "script/luaglobalfield.h"

#include <map>
#include <vector>

// The wheel window. Its optional bytes follow from the version and the
// features alone: guessing them from the bytes left would swallow the next
// message of the packet.

namespace {

namespace clientop {
constexpr uint8_t OpenWheel = 0x61;
constexpr uint8_t SaveWheel = 0x62;
constexpr uint8_t WheelGemAction = 0xE7;
}

constexpr size_t SlotCount = 36;
constexpr uint16_t ScrollPointsVersion = 1500;
constexpr uint16_t AchievementPointsVersion = 1510;
constexpr uint16_t EmptyGemSlot = 0xFFFF;

enum GemType : uint8_t
{
    GemLesser = 0,
    GemRegular = 1,
};

bool wideGemParameter(uint8_t actionType) { return actionType == 0 || actionType == 2 || actionType == 3; }

constexpr uint8_t GemActionWithPosition = 4;

WheelGemData getGem(const InputMessagePtr& message)
{
    WheelGemData gem;
    gem.gemID = message->getU16();
    gem.locked = message->getU8();
    gem.gemDomain = message->getU8();
    gem.gemType = message->getU8();
    gem.lesserBonus = message->getU8();
    if (gem.gemType != GemLesser)
        gem.regularBonus = message->getU8();
    if (gem.gemType != GemLesser && gem.gemType != GemRegular)
        gem.supremeBonus = message->getU8();
    return gem;
}

std::map<uint8_t, uint8_t> getUpgrades(const InputMessagePtr& message)
{
    std::map<uint8_t, uint8_t> upgrades;
    const uint8_t count = message->getU8();
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t position = message->getU8();
        upgrades[position] = message->getU8();
    }
    return upgrades;
}

} // namespace

void ProtocolGame::parseOpenWheelWindow(const InputMessagePtr& message)
{
    const uint32_t playerId = message->getU32();
    const uint8_t canView = message->getU8();
    uint8_t changeState = 0;
    uint8_t vocation = 0;
    uint16_t points = 0;
    uint16_t extraPoints = 0;
    std::vector<uint16_t> slotPoints;
    std::vector<uint16_t> scrolls;
    std::vector<uint16_t> activeGems;
    std::vector<WheelGemData> gems;
    std::map<uint8_t, uint8_t> basicUpgrades;
    std::map<uint8_t, uint8_t> supremeUpgrades;
    if (canView != 0) {
        const uint16_t version = g_game.getProtocolVersion();
        changeState = message->getU8();
        vocation = message->getU8();
        points = message->getU16();
        extraPoints = message->getU16();
        for (size_t i = 0; i < SlotCount; ++i)
            slotPoints.push_back(message->getU16());
        const uint16_t scrollCount = message->getU16();
        for (uint16_t i = 0; i < scrollCount; ++i) {
            scrolls.push_back(message->getU16());
            if (version >= ScrollPointsVersion)
                message->getU8();
        }
        if (g_game.getFeature(Kvc::GameVocationMonk))
            message->getU8();
        if (g_game.getFeature(Kvc::GameTaskboard))
            message->getU16();
        const uint8_t activeCount = message->getU8();
        for (uint8_t i = 0; i < activeCount; ++i)
            activeGems.push_back(message->getU16());
        const uint16_t gemCount = message->getU16();
        for (uint16_t i = 0; i < gemCount; ++i)
            gems.push_back(getGem(message));
        basicUpgrades = getUpgrades(message);
        supremeUpgrades = getUpgrades(message);
        if (version >= AchievementPointsVersion)
            message->getU8();
    }
    g_lua.callGlobalField("g_game", "onDestinyWheel", playerId, canView, changeState, vocation, points, extraPoints, slotPoints,
                          scrolls, activeGems, gems, basicUpgrades, supremeUpgrades, 0);
}

void ProtocolGame::sendOpenWheel(uint32_t playerId)
{
    const auto message = requestOf(clientop::OpenWheel);
    message->addU32(playerId);
    send(message);
}

void ProtocolGame::sendApplyWheelPoints(const std::vector<uint16_t>& slotPoints, uint16_t green, uint16_t red, uint16_t aqua,
                                        uint16_t purple)
{
    const auto message = requestOf(clientop::SaveWheel);
    for (size_t i = 0; i < SlotCount; ++i)
        message->addU16(i < slotPoints.size() ? slotPoints[i] : 0);
    for (const uint16_t gem : { green, red, aqua, purple }) {
        if (gem == EmptyGemSlot) {
            message->addU8(0);
            continue;
        }
        message->addU8(1);
        message->addU16(gem);
    }
    message->addU8(0);
    send(message);
}

void ProtocolGame::sendWheelGemAction(uint8_t actionType, uint16_t parameter, uint8_t position)
{
    const bool wide = wideGemParameter(actionType);
    // A cut parameter would name another gem.
    if (!wide && parameter > 0xFF) {
        g_logger.error("ProtocolGame::sendWheelGemAction: parameter {} of action {} does not fit a byte", parameter, static_cast<int>(actionType));
        return;
    }
    const auto message = requestOf(clientop::WheelGemAction);
    message->addU8(actionType);
    if (wide) {
        message->addU16(parameter);
    } else {
        message->addU8(static_cast<uint8_t>(parameter));
        if (actionType == GemActionWithPosition)
            message->addU8(position);
    }
    send(message);
}
