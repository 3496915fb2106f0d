#include "game/kit/worldtypes.h"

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

} // namespace qentest
