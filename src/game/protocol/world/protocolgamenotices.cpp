#include "game/protocol/core/protocolgame.h"

#include "game/base/direction.h"
#include "game/session/game.h"
#include "game/creatures/localplayer.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"

// One or a few fixed fields each, handed straight to the game model; the
// ones the client has no use for are only stepped over.

void ProtocolGame::parseStoreButtonIndicators(const InputMessagePtr& message) { skip(message, 2); }
void ProtocolGame::parseBugReport(const InputMessagePtr& message) { g_game.setCanReportBugs(message->getU8() != 0); }

void ProtocolGame::parseMultiOfflineTrainingDialog(const InputMessagePtr&)
{
    if (m_localPlayer)
        m_localPlayer->onMultiOfflineTrainingDialog();
}

void ProtocolGame::parseSendClientCheck(const InputMessagePtr& message) { skip(message, message->getU32()); }
void ProtocolGame::parseCloseContainer(const InputMessagePtr& message) { g_game.processCloseContainer(message->getU8()); }

void ProtocolGame::parseInspectionState(const InputMessagePtr& message)
{
    const uint32_t creatureId = message->getU32();
    g_game.processInspectionState(creatureId, message->getU8());
}

void ProtocolGame::parseCloseNpcTrade(const InputMessagePtr&) { g_game.processCloseNpcTrade(); }
void ProtocolGame::parseCloseTrade(const InputMessagePtr&) { g_game.processCloseTrade(); }

void ProtocolGame::parseAnthem(const InputMessagePtr& message)
{
    if (message->getU8() < 3)
        message->getU16();
}

void ProtocolGame::parseSendGameNews(const InputMessagePtr& message) { skip(message, 5); }

void ProtocolGame::parseBlessings(const InputMessagePtr& message)
{
    const uint16_t blessings = message->getU16();
    const uint8_t state = g_game.getClientVersion() >= 1200 ? message->getU8() : 0;
    if (m_localPlayer)
        m_localPlayer->setBlessings(blessings, state);
}

void ProtocolGame::parsePreset(const InputMessagePtr& message) { skip(message, 4); }
void ProtocolGame::parseSetStoreDeepLink(const InputMessagePtr& message) { skip(message, 1); }
void ProtocolGame::parseRuleViolationChannel(const InputMessagePtr& message) { g_game.processRuleViolationChannel(message->getU16()); }

// From 1200 the byte is the experience tracker.
void ProtocolGame::parseExperienceTrackerOrRuleViolationRemove(const InputMessagePtr& message)
{
    if (g_game.getClientVersion() >= 1200)
        parseExperienceTracker(message);
    else
        parseRuleViolationRemove(message);
}

void ProtocolGame::parseExperienceTracker(const InputMessagePtr& message) { skip(message, 16); }
void ProtocolGame::parseRuleViolationRemove(const InputMessagePtr& message) { g_game.processRuleViolationRemove(message->getString()); }
void ProtocolGame::parseRuleViolationCancel(const InputMessagePtr& message) { g_game.processRuleViolationCancel(message->getString()); }
void ProtocolGame::parseRuleViolationLock(const InputMessagePtr&) { g_game.processRuleViolationLock(); }
void ProtocolGame::parseCloseChannel(const InputMessagePtr& message) { g_game.processCloseChannel(message->getU16()); }

void ProtocolGame::parseCancelWalk(const InputMessagePtr& message)
{
    g_game.processWalkCancel(static_cast<Kvc::Direction>(message->getU8()));
}

void ProtocolGame::parseWalkWait(const InputMessagePtr& message)
{
    const uint16_t millis = message->getU16();
    if (m_localPlayer)
        m_localPlayer->lockWalk(millis);
}

void ProtocolGame::parseUnjustifiedStats(const InputMessagePtr& message)
{
    Game::UnjustifiedPoints points;
    points.killsDay = message->getU8();
    points.killsDayRemaining = message->getU8();
    points.killsWeek = message->getU8();
    points.killsWeekRemaining = message->getU8();
    points.killsMonth = message->getU8();
    points.killsMonthRemaining = message->getU8();
    points.skullTime = message->getU8();
    g_game.processUnjustifiedStats(points);
}

void ProtocolGame::parsePvpSituations(const InputMessagePtr& message) { g_game.processOpenPvpSituationsChange(message->getU8()); }
void ProtocolGame::parseBestiaryEntryChanged(const InputMessagePtr& message) { skip(message, 2); }
void ProtocolGame::parseTutorialHint(const InputMessagePtr& message) { g_game.processTutorialHint(message->getU8()); }
void ProtocolGame::parseRequestPurchaseData(const InputMessagePtr& message) { skip(message, 5); }

void ProtocolGame::parseCoinBalance(const InputMessagePtr& message)
{
    if (message->getU8() == 0)
        return;
    const uint32_t coins = message->getU32();
    const uint32_t transferable = message->getU32();
    uint32_t auction = 0;
    uint32_t tournament = 0;
    const bool withAuction = g_game.getClientVersion() >= 1281;
    const bool withTournament = withAuction && g_game.getFeature(Kvc::GameTournamentPackets);
    if (withAuction)
        auction = message->getU32();
    if (withTournament)
        tournament = message->getU32();
    if (!m_localPlayer)
        return;
    m_localPlayer->setResourceBalance(Kvc::COIN_NORMAL, coins);
    m_localPlayer->setResourceBalance(Kvc::COIN_TRANSFERRABLE, transferable);
    if (withAuction)
        m_localPlayer->setResourceBalance(Kvc::COIN_AUCTION, auction);
    if (withTournament)
        m_localPlayer->setResourceBalance(Kvc::COIN_TOURNAMENT, tournament);
}

void ProtocolGame::parseResourceBalance(const InputMessagePtr& message)
{
    const auto type = static_cast<Kvc::ResourceTypes_t>(message->getU8());
    const bool narrow = (type >= Kvc::CHARM && type <= Kvc::MAX_MINOR_CHARM) || type == Kvc::BOUNTY_POINTS ||
                        type == Kvc::SOULSEALS;
    const uint64_t value = narrow ? message->getU32() : message->getU64();
    if (m_localPlayer)
        m_localPlayer->setResourceBalance(type, value);
}
