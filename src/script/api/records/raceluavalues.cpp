#include "script/api/records/raceluavalues.h"

#include "game/luavalues/gameluavalues.h"
#include "game/creatures/raceoutfit.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

using luavalue::setField;

int push_luavalue(const RaceType& race)
{
    g_lua.createTable(0, 6);
    setField("raceId", race.raceId);
    setField("name", race.name);
    setField("outfit", raceOutfit(race.outfit));
    setField("category", race.category);
    setField("hasCategory", race.hasCategory);
    setField("boss", race.boss);
    return 1;
}
