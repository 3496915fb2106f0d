#include "script/api/game/gameapi.h"

#include "game/objects/animatedtext.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

namespace script {

void registerAnimatedTextApi()
{
    using A = AnimatedText;
    g_lua.registerClass("AnimatedText");
    g_lua.bindClassMemberFunction<A, std::string() const>("getText", &A::getText);
    g_lua.bindClassMemberFunction<A, const Point&() const>("getOffset", &A::getOffset);
    g_lua.bindClassMemberFunction<A, const Color&() const>("getColor", &A::getColor);
}

} // namespace script
