#include "script/api/game/gameapi.h"

#include "game/objects/statictext.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

namespace script {

void registerStaticTextApi()
{
    using S = StaticText;
    g_lua.registerClass("StaticText");
    g_lua.bindClassStaticFunction<S, StaticTextPtr()>("create", &S::create);
    g_lua.bindClassMemberFunction<S, bool(std::string_view, Kvc::MessageMode, std::string_view)>("addMessage", &S::addMessage);
    g_lua.bindClassMemberFunction<S, void(std::string_view)>("setText", &S::setText);
    g_lua.bindClassMemberFunction<S, void(std::string_view)>("setFont", &S::setFont);
    g_lua.bindClassMemberFunction<S, void(const Color&)>("setColor", &S::setColor);
    g_lua.bindClassMemberFunction<S, Color() const>("getColor", &S::getColor);
}

} // namespace script
