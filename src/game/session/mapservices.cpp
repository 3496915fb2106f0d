#include "game/session/mapservices.h"

#include "game/creatures/creature.h"
#include "game/session/installedservice.h"

namespace {

InstalledService<MapServices> g_mapServices;

} // namespace

void MapServices::moveWalkingCreature(const TilePtr& from, const TilePtr& to, Creature& creature, CreaturePtr& released)
{
    CreaturePtr held = std::static_pointer_cast<Creature>(creature.asLuaObject());
    if (from)
        removeWalkingCreature(from, held);
    if (to)
        addWalkingCreature(to, held);
    released = std::move(held);
}

void setMapServices(MapServices* services)
{
    g_mapServices.install(services);
}

MapServices& mapServices()
{
    return g_mapServices.get();
}
