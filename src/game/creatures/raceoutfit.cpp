#include "game/creatures/raceoutfit.h"

Outfit raceOutfit(const RaceLook& look)
{
    Outfit outfit;
    setRaceOutfit(outfit, look);
    return outfit;
}

void setRaceOutfit(Outfit& outfit, const RaceLook& look)
{
    if (look.type != 0) {
        outfit.setCategory(ThingCategoryCreature);
        outfit.setId(look.type);
    } else {
        outfit.setCategory(ThingCategoryItem);
        outfit.setAuxId(look.auxType);
    }
    outfit.setAddons(look.addons);
    outfit.setHead(look.head);
    outfit.setBody(look.body);
    outfit.setLegs(look.legs);
    outfit.setFeet(look.feet);
}
