#include "game/mapservices.h"

#include "game/installedservice.h"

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
