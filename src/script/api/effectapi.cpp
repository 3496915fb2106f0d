#include "script/api/gameapi.h"

#include "game/effect.h"
#include "game/gameluavalues.h"
#include "game/missile.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

namespace script {

void registerEffectApi()
{
    g_lua.registerClass("Effect", "Thing");
    g_lua.bindClassStaticFunction<Effect, EffectPtr()>("create", &Effect::create);
    g_lua.bindClassMemberFunction<Effect, void(uint16_t)>("setId", &Effect::setId);
    g_lua.bindClassMemberFunction<Effect, void(bool)>("setPermanent", &Effect::setPermanent);
    g_lua.bindClassMemberFunction<Effect, bool() const>("isPermanent", &Effect::isPermanent);

    g_lua.registerClass("Missile", "Thing");
    g_lua.bindClassStaticFunction<Missile, MissilePtr()>("create", &Missile::create);
    g_lua.bindClassMemberFunction<Missile, void(uint16_t)>("setId", &Missile::setId);
    g_lua.bindClassMemberFunction<Missile, void(const Position&, const Position&)>("setPath", &Missile::setPath);
}

} // namespace script
