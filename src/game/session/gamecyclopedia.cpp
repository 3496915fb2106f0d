#include "game/session/game.h"

#include "game/luavalues/cyclopedialuavalues.h"
#include "game/luavalues/gameluavalues.h"
#include "game/objects/item.h"
#include "script/luaglobalfield.h"

namespace {

template<typename... T>
void raise(std::string_view hook, const T&... values)
{
    g_lua.callGlobalField("g_game", hook, values...);
}

} // namespace

void Game::processCyclopediaCharacterGeneralStats(const CyclopediaCharacterGeneralStats& stats,
                                                  const std::vector<CyclopediaSkillValues>& skills,
                                                  const std::vector<std::tuple<uint8_t, uint16_t>>& combats)
{
    raise("onParseCyclopediaCharacterGeneralStats", stats, skills, combats);
}

void Game::processCyclopediaCharacterCombatStats(const CyclopediaCharacterCombatStats& stats, double mitigation,
                                                 const std::vector<CyclopediaSkillValues>& additionalSkills,
                                                 const std::vector<CyclopediaSkillValues>& forgeSkills,
                                                 const std::vector<uint16_t>& values,
                                                 const std::vector<std::tuple<uint8_t, uint16_t>>& listA,
                                                 const std::vector<std::tuple<uint16_t, uint16_t>>& listB)
{
    raise("onParseCyclopediaCharacterCombatStats", stats, mitigation, additionalSkills, forgeSkills, values, listA, listB);
}

void Game::processCyclopediaCharacterOffenceStats(const CyclopediaCharacterOffenceStats& stats)
{
    raise("onCyclopediaCharacterOffenceStats", stats);
}

void Game::processCyclopediaCharacterDefenceStats(const CyclopediaCharacterDefenceStats& stats)
{
    raise("onCyclopediaCharacterDefenceStats", stats);
}

void Game::processCyclopediaCharacterMiscStats(const CyclopediaCharacterMiscStats& stats)
{
    raise("onCyclopediaCharacterMiscStats", stats);
}

void Game::processCyclopediaCharacterRecentDeaths(const std::vector<CyclopediaCharacterRecentDeath>& deaths)
{
    raise("onCyclopediaCharacterRecentDeaths", deaths);
}

void Game::processCyclopediaCharacterRecentPvpKills(const std::vector<CyclopediaCharacterRecentPvpKill>& kills)
{
    raise("onCyclopediaCharacterRecentKills", kills);
}

void Game::processCyclopediaCharacterItemSummary(const CyclopediaCharacterItemSummary& summary)
{
    raise("onUpdateCyclopediaCharacterItemSummary", summary);
}

void Game::processCyclopediaCharacterAppearances(const CyclopediaCharacterColors& colors,
                                                 const std::vector<CyclopediaCharacterOutfit>& outfits,
                                                 const std::vector<CyclopediaCharacterMount>& mounts,
                                                 const std::vector<CyclopediaCharacterFamiliar>& familiars)
{
    raise("onParseCyclopediaCharacterAppearances", colors, outfits, mounts, familiars);
}

void Game::processCyclopediaCharacterBadges(uint8_t first, uint8_t second, uint8_t third, const std::string& text,
                                            const std::vector<CyclopediaBadge>& badges)
{
    raise("onParseCyclopediaCharacterBadges", first, second, third, text, badges);
}

void Game::processItemDetail(const ItemDetailData& data)
{
    raise("onParseItemDetail", data);
}
