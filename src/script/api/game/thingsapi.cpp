#include "script/api/game/thingsapi.h"

#include "script/api/records/raceluavalues.h"
#include "game/things/sprites/spriteappearances.h"
#include "game/things/sprites/spritemanager.h"
#include "game/things/types/thingtypemanager.h"
#include "script/api/ui/classbinding.h"
#include "script/luavaluecasts.h"
#include "script/luavaluecasts_containers.h"

#include <string>
#include <vector>

namespace script {
namespace {

// Scripts name the category by its enumeration number; the manager keeps it
// as the byte it indexes with.
const ThingTypePtr& thingType(uint16_t id, ThingCategory category) { return g_things.getThingType(id, category); }
const ThingTypeList& thingTypes(ThingCategory category) { return g_things.getThingTypes(category); }
ThingTypeList thingTypesByAttr(ThingAttr attr, ThingCategory category) { return g_things.findThingTypeByAttr(attr, category); }

void registerThingTypeManagerTable()
{
    using M = ThingTypeManager;
    const char* const table = "g_things";
    const auto things = registerSingleton(table, &g_things);
    things.bind<bool(const std::string&)>("loadAppearances", &M::loadAppearances);
    things.bind<bool(const std::string&)>("loadStaticData", &M::loadStaticData);
    things.bind<bool(const std::string&)>("resolveProficienciesFile", &M::resolveProficienciesFile);
    things.bind<bool(std::string)>("loadDat", &M::loadDat);
    things.bind<bool(std::string)>("loadKvml", &M::loadKvml);
    things.bind<bool() const>("isDatLoaded", &M::isDatLoaded);
    things.bind<uint32_t() const>("getDatSignature", &M::getDatSignature);
    things.bind<const std::string&() const>("getDatSha256", &M::getDatSha256);
    things.bind<uint16_t() const>("getContentRevision", &M::getContentRevision);
    g_lua.bindSingletonFunction<const ThingTypePtr&(uint16_t, ThingCategory), M>(table, "getThingType", &thingType);
    g_lua.bindSingletonFunction<const ThingTypeList&(ThingCategory), M>(table, "getThingTypes", &thingTypes);
    g_lua.bindSingletonFunction<ThingTypeList(ThingAttr, ThingCategory), M>(table, "findThingTypeByAttr", &thingTypesByAttr);
    things.bind<const ThingTypeList&()>("getProficiencyThings", &M::getProficiencyThings);
    things.bind<std::string(uint16_t) const>("getCyclopediaItemName", &M::getCyclopediaItemName);
    things.bind<const RaceType&(uint32_t) const>("getRaceData", &M::getRaceData);
    things.bind<std::vector<RaceType>(const std::string&) const>("getRacesByName", &M::getRacesByName);
    things.bind<std::string() const>("getProficienciesFile", &M::getProficienciesFile);
}

void registerSpriteTables()
{
    using S = SpriteManager;
    const auto sprites = registerSingleton("g_sprites", &g_sprites);
    sprites.bind<bool(std::string)>("loadSpr", &S::loadSpr);
    sprites.bind<void()>("unload", &S::unload);
    sprites.bind<bool() const>("isLoaded", &S::isLoaded);
    sprites.bind<uint32_t() const>("getSprSignature", &S::getSprSignature);
    sprites.bind<int32_t() const>("getSpritesCount", &S::getSpritesCount);

    using A = SpriteAppearances;
    const auto appearances = registerSingleton("g_spriteAppearances", &g_spriteAppearances);
    appearances.bind<void(int, const std::string&)>("saveSpriteToFile", &A::saveSpriteToFile);
    appearances.bind<void(int, const std::string&)>("saveSheetToFileBySprite", &A::saveSheetToFileBySprite);
}

}

void registerThingStoresApi()
{
    registerThingTypeManagerTable();
    registerSpriteTables();
}

}
