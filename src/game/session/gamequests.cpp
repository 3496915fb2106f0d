#include "game/session/game.h"

#include "game/luavalues/questluavalues.h"
#include "script/luaglobalfield.h"

void Game::processQuestLog(const std::vector<QuestEntry>& quests)
{
    g_lua.callGlobalField("g_game", "onQuestLog", quests);
}

void Game::processQuestLine(uint16_t questId, const std::vector<QuestMission>& missions)
{
    g_lua.callGlobalField("g_game", "onQuestLine", questId, missions);
}

void Game::processBosstiaryInfo(const std::vector<BosstiaryEntry>& bosses)
{
    g_lua.callGlobalField("g_game", "onParseSendBosstiary", bosses);
}

void Game::processBosstiarySlots(const BosstiarySlots& slots)
{
    g_lua.callGlobalField("g_game", "onParseBosstiarySlots", slots);
}

void Game::processHighscores(const std::string& serverName, const std::string& world, uint8_t worldType, uint8_t battlEye,
                             const std::vector<HighscoreVocation>& vocations, const std::vector<HighscoreCategory>& categories,
                             uint16_t page, uint16_t totalPages, const std::vector<HighscoreEntry>& entries, uint32_t timestamp)
{
    g_lua.callGlobalField("g_game", "onProcessHighscores", serverName, world, worldType, battlEye, vocations, categories, page,
                          totalPages, entries, timestamp);
}
