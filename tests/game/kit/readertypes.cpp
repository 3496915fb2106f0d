#include "game/kit/readertypes.h"

namespace qentest {

FixtureTypes readerTypes()
{
    FixtureTypes types;
    types.items = {
        FixtureType(),
        FixtureType().flag(ThingAttrStackable),
        FixtureType().flag(ThingAttrFluidContainer),
        FixtureType().flag(ThingAttrSplash),
        FixtureType().phases(2),
        FixtureType().flag(ThingAttrContainer),
        FixtureType().flag(ThingAttrPodium),
        FixtureType().flag(ThingAttrClockExpire),
        FixtureType().flag(ThingAttrExpire),
        FixtureType().flag(ThingAttrExpireStop),
        FixtureType().flag(ThingAttrWearOut),
        FixtureType().flag(ThingAttrDecoKit),
    };
    types.creatures.resize(ReaderCreatureCount - 1);
    types.effects.resize(ReaderEffectCount - 1);
    types.missiles.resize(1);
    return types;
}

} // namespace qentest
