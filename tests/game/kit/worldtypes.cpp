#include "game/kit/worldtypes.h"

#include "game/things/types/thingtypemanager.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "resources/resources_support.h"

#include <string>

namespace qentest {

FixtureTypes worldTypes()
{
    const std::string groundSpeed("\x96\x00", 2);
    FixtureTypes types;
    types.items = {
        FixtureType(),
        FixtureType(),
        FixtureType().flag(ThingAttrGround, groundSpeed),
        FixtureType().flag(ThingAttrGround, groundSpeed),
        FixtureType().flag(ThingAttrOnBottom).flag(ThingAttrNotWalkable),
        FixtureType().flag(ThingAttrStackable),
    };
    types.creatures.resize(WorldCreatureCount - 1);
    types.effects.resize(1);
    types.missiles.resize(1);
    return types;
}

bool loadWorldTypes(const std::filesystem::path& folder)
{
    g_gameHook.setClientVersion(FixtureTypes::Version);
    g_gameHook.setFeature(Kvc::GameEnhancedAnimations, true);
    writeDiskFile(folder / "world.dat", worldTypes().dat());
    return g_things.loadDat("/world.dat");
}

} // namespace qentest
