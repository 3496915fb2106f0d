#include "script/api/loginapi.h"

#include "net/login/loginhttp.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

namespace script {

void registerLoginApi()
{
    g_lua.registerClass("LoginHttp");
    g_lua.bindSingletonFunction("LoginHttp", "create", [](LuaInterface* lua) {
        lua->pushObject(std::make_shared<LoginHttp>());
        return 1;
    });
    g_lua.bindClassMemberFunction("LoginHttp", "httpLogin", [](LuaInterface* lua) {
        auto login = std::dynamic_pointer_cast<LoginHttp>(lua->toObject(1));
        if (!login)
            throw LuaBadValueCastException(lua->typeName(1), "LoginHttp");
        login->httpLogin(lua->toString(2), lua->toString(3), static_cast<uint16_t>(lua->toInteger(4)), lua->toString(5),
                         lua->toString(6), static_cast<int32_t>(lua->toInteger(7)), lua->toBoolean(8), lua->toString(9));
        return 0;
    });
}

}
