#include "game/session/game.h"

#include "game/luavalues/bestiaryluavalues.h"
#include "script/luaglobalfield.h"

void Game::processBestiaryRaces(const std::vector<BestiaryClass>& classes)
{
    g_lua.callGlobalField("g_game", "onParseBestiaryRaces", classes);
}

void Game::processBestiaryOverview(const std::string& className, const std::vector<BestiaryOverviewMonster>& monsters,
                                   uint16_t extra)
{
    g_lua.callGlobalField("g_game", "onParseBestiaryOverview", className, monsters, extra);
}

void Game::processBestiaryMonsterData(const BestiaryMonsterData& data)
{
    g_lua.callGlobalField("g_game", "onUpdateBestiaryMonsterData", data);
}

void Game::processBestiaryCharmsData(const BestiaryCharmsData& data)
{
    g_lua.callGlobalField("g_game", "onUpdateBestiaryCharmsData", data);
}
