#include "game/session/mapservices.h"

#include "game/session/installedservice.h"

namespace {

InstalledService<MapServices> g_mapServices;

} // namespace

void setMapServices(MapServices* services)
{
    g_mapServices.install(services);
}

MapServices& mapServices()
{
    return g_mapServices.get();
}
