#include "script/api/framework/loginapi.h"

#include "net/login/loginhttp.h"
#include "script/luabinder.h"
#include "script/luainterface.h"

#include <memory>
#include <string>

namespace script {
namespace {

LoginHttpPtr createLoginHttp() { return std::make_shared<LoginHttp>(); }

}

void registerLoginApi()
{
    using Text = const std::string&;
    g_lua.registerClass("LoginHttp");
    g_lua.bindClassStaticFunction<LoginHttp, LoginHttpPtr()>("create", &createLoginHttp);
    g_lua.bindClassMemberFunction<LoginHttp, void(Text, Text, uint16_t, Text, Text, int32_t, bool, Text)>("httpLogin",
                                                                                                          &LoginHttp::httpLogin);
}

}
