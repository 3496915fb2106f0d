#include "game/protocol/core/protocolgame.h"

#include "game/session/game.h"
#include "net/outputmessage.h"

#include <algorithm>
#include <limits>

// The requests of the cyclopedia, bestiary, bosstiary, inspection, quest,
// blessing, highscore, soulseal and exiva windows.

namespace {

namespace clientop {
constexpr uint8_t BestiaryTrackerStatus = 0x2A;
constexpr uint8_t CyclopediaHouseAuction = 0xAD;
constexpr uint8_t BosstiaryRequestInfo = 0xAE;
constexpr uint8_t BosstiaryRequestSlotInfo = 0xAF;
constexpr uint8_t BosstiaryRequestSlotAction = 0xB0;
constexpr uint8_t RequestHighscore = 0xB1;
constexpr uint8_t SoulSealsAction = 0xBA;
constexpr uint8_t ExivaRestrictions = 0xCA;
constexpr uint8_t InspectionObject = 0xCD;
constexpr uint8_t InspectionCharacter = 0xCE;
constexpr uint8_t RequestBless = 0xCF;
constexpr uint8_t RequestTrackerQuestLog = 0xD0;
constexpr uint8_t BestiaryRequest = 0xE1;
constexpr uint8_t BestiaryRequestOverview = 0xE2;
constexpr uint8_t BestiaryRequestSearch = 0xE3;
constexpr uint8_t BuyCharmRune = 0xE4;
constexpr uint8_t RequestCharacterInfo = 0xE5;
constexpr uint8_t RequestQuestLog = 0xF0;
constexpr uint8_t RequestQuestLine = 0xF1;
}

constexpr uint16_t TrackerFlagsFrom = 1410;
constexpr size_t ByteMax = std::numeric_limits<uint8_t>::max();
constexpr size_t U16Max = std::numeric_limits<uint16_t>::max();

// A count and the ids it announces: never fewer written than announced.
void addIds(const OutputMessagePtr& message, const GameProtocol::Ids& ids, bool wideCount)
{
    const size_t count = std::min(ids.size(), wideCount ? U16Max : ByteMax);
    if (wideCount)
        message->addU16(static_cast<uint16_t>(count));
    else
        message->addU8(static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i)
        message->addU16(ids[i]);
}

void addNames(const OutputMessagePtr& message, const GameProtocol::Strings& names)
{
    const size_t count = std::min(names.size(), U16Max);
    message->addU16(static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i)
        message->addString(names[i]);
}

} // namespace

void ProtocolGame::sendStatusTrackerBestiary(uint16_t raceId, bool status)
{
    const auto message = requestOf(clientop::BestiaryTrackerStatus);
    message->addU16(raceId);
    message->addU8(status ? 1 : 0);
    send(message);
}

void ProtocolGame::sendCyclopediaHouseAuction(Kvc::CyclopediaHouseAuctionType_t type, uint32_t houseId, uint32_t timestamp,
                                              uint64_t bid, const std::string& name)
{
    const auto message = requestOf(clientop::CyclopediaHouseAuction);
    message->addU8(type);
    switch (type) {
        case 0:
            message->addString(name);
            break;
        case 1:
            message->addU32(houseId);
            message->addU64(bid);
            break;
        case 2:
            message->addU32(houseId);
            message->addU32(timestamp);
            break;
        case 3:
            message->addU32(houseId);
            message->addU32(timestamp);
            message->addString(name);
            message->addU64(bid);
            break;
        case 4: case 5: case 6: case 7:
            message->addU32(houseId);
            break;
        default:
            break;
    }
    send(message);
}

void ProtocolGame::sendRequestBosstiaryInfo() { sendOpcode(clientop::BosstiaryRequestInfo); }
void ProtocolGame::sendRequestBossSlotInfo() { sendOpcode(clientop::BosstiaryRequestSlotInfo); }

void ProtocolGame::sendRequestBossSlotAction(uint8_t action, uint32_t raceId)
{
    const auto message = requestOf(clientop::BosstiaryRequestSlotAction);
    message->addU8(action);
    message->addU32(raceId);
    send(message);
}

void ProtocolGame::sendRequestHighscore(uint8_t action, uint8_t category, uint32_t vocation, const std::string& world,
                                        uint8_t worldType, uint8_t battlEye, uint16_t page, uint8_t entriesPerPage)
{
    const auto message = requestOf(clientop::RequestHighscore);
    message->addU8(action);
    message->addU8(category);
    message->addU32(vocation);
    message->addString(world);
    message->addU8(worldType);
    message->addU8(battlEye);
    message->addU16(page);
    message->addU8(entriesPerPage);
    send(message);
}

void ProtocolGame::sendSoulSealsAction(uint16_t value)
{
    if (value != 0)
        sendU16Request(clientop::SoulSealsAction, value);
}

void ProtocolGame::sendExivaOptions(bool allowAll, bool allowGuild, bool allowParty, bool allowVip, bool allowCharacterWhiteList,
                                    bool allowGuildWhiteList, const Strings& addCharacters, const Strings& removeCharacters,
                                    const Strings& addGuilds, const Strings& removeGuilds)
{
    if (!g_game.canExivaOptions())
        return;
    const auto message = requestOf(clientop::ExivaRestrictions);
    for (const bool flag : { allowAll, allowGuild, allowParty, allowVip, allowCharacterWhiteList, allowGuildWhiteList })
        message->addU8(flag ? 1 : 0);
    addNames(message, addCharacters);
    addNames(message, removeCharacters);
    addNames(message, addGuilds);
    addNames(message, removeGuilds);
    send(message);
}

void ProtocolGame::sendInspectionNormalObject(const Position& position)
{
    const auto message = requestOf(clientop::InspectionObject);
    message->addU8(Kvc::INSPECT_NORMALOBJECT);
    addPosition(message, position);
    send(message);
}

void ProtocolGame::sendInspectionObject(Kvc::InspectObjectTypes type, uint16_t itemId, uint8_t count)
{
    if (type != Kvc::INSPECT_NPCTRADE && type != Kvc::INSPECT_CYCLOPEDIA && type != Kvc::INSPECT_PROFICIENCY)
        return;
    const auto message = requestOf(clientop::InspectionObject);
    message->addU8(type);
    message->addU16(itemId);
    message->addU8(count);
    send(message);
}

void ProtocolGame::sendInspectionCharacter(uint32_t playerId, uint8_t value)
{
    const auto message = requestOf(clientop::InspectionCharacter);
    message->addU8(value);
    message->addU32(playerId);
    send(message);
}

void ProtocolGame::sendRequestBless() { sendOpcode(clientop::RequestBless); }

void ProtocolGame::sendRequestTrackerQuestLog(const Ids& missionIds, bool autoTrackNew, bool autoUntrackCompleted, uint8_t extra)
{
    const auto message = requestOf(clientop::RequestTrackerQuestLog);
    addIds(message, missionIds, false);
    if (g_game.getClientVersion() >= TrackerFlagsFrom) {
        message->addU8(autoTrackNew ? 1 : 0);
        message->addU8(autoUntrackCompleted ? 1 : 0);
        message->addU8(extra);
    }
    send(message);
}

void ProtocolGame::sendRequestBestiary() { sendOpcode(clientop::BestiaryRequest); }

void ProtocolGame::sendRequestBestiaryOverview(const std::string& category, bool search, const Ids& raceIds)
{
    const auto message = requestOf(clientop::BestiaryRequestOverview);
    message->addU8(search ? 1 : 0);
    if (search)
        addIds(message, raceIds, true);
    else
        message->addString(category);
    send(message);
}

void ProtocolGame::sendRequestBestiarySearch(uint16_t raceId) { sendU16Request(clientop::BestiaryRequestSearch, raceId); }

void ProtocolGame::sendBuyCharmRune(uint8_t action, uint8_t charmId, uint16_t raceId)
{
    const auto message = requestOf(clientop::BuyCharmRune);
    message->addU8(action);
    message->addU8(charmId);
    message->addU16(raceId);
    send(message);
}

void ProtocolGame::sendRequestCharacterInfo(uint32_t playerId, Kvc::CyclopediaCharacterInfoType_t type, uint16_t entriesPerPage,
                                            uint16_t page)
{
    const auto message = requestOf(clientop::RequestCharacterInfo);
    message->addU32(playerId);
    message->addU8(type);
    if (type == Kvc::RecentDeaths || type == Kvc::RecentPVPKills) {
        message->addU16(entriesPerPage);
        message->addU16(page);
    }
    send(message);
}

void ProtocolGame::sendRequestQuestLog() { sendOpcode(clientop::RequestQuestLog); }
void ProtocolGame::sendRequestQuestLine(uint16_t questId) { sendU16Request(clientop::RequestQuestLine, questId); }
