#include "script/api/uiparticlesapi.h"

#include "script/api/createbinding.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "ui/uiparticles.h"

namespace script {

void registerUiParticlesApi()
{
    g_lua.registerClass("UIParticles", "UIWidget");
    bindCreate<UIParticles>("UIParticles");
    g_lua.bindClassMemberFunction<UIParticles, void(std::string_view)>("addEffect", &UIParticles::addEffect);
    g_lua.bindClassMemberFunction<UIParticles, void(std::string_view)>("setEffect", &UIParticles::setEffect);
    g_lua.bindClassMemberFunction<UIParticles, void()>("clearEffects", &UIParticles::clearEffects);
}

}
