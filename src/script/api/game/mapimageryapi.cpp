#include "script/api/game/mapapi.h"

#include "services/imagery/mapimagery.h"
#include "services/imagery/mapimagerystore.h"
#include "script/api/ui/classbinding.h"
#include "script/luavaluecasts_containers.h"

#include <map>
#include <string>
#include <vector>

namespace script {

void registerMapImageryApi()
{
    using M = MapImagery;
    const auto imagery = registerSingleton("g_mapImagery", &g_mapImagery);
    imagery.bind<void()>("clear", &M::clear);
    imagery.bind<bool(int) const>("hasFloor", &M::hasFloor);
    imagery.bind<void(bool)>("setEnabled", &M::setEnabled);
    imagery.bind<bool() const>("isEnabled", &M::isEnabled);
    imagery.bind<std::map<std::string, int>()>("stats", &M::stats);
    imagery.bind<void()>("resetStats", &M::resetStats);
    imagery.bind<int(int)>("geometryCheck", &M::geometryCheck);

    using S = MapImageryStore;
    using Text = const std::string&;
    const auto store = registerSingleton("g_mapImageryStore", &g_mapImageryStore);
    store.bind<std::string() const>("dir", &S::dir);
    store.bind<std::string(int, Text, Text, int)>("verify", &S::verify);
    store.bind<std::string(int, Text, Text, int, Text, Text)>("load", &S::load);
    store.bind<std::string(int, Text, Text, Text, int)>("store", &S::store);
    store.bind<int(const std::vector<std::string>&)>("prune", &S::prune);
}

}
