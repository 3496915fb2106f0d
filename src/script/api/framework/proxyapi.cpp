#include "script/api/framework/proxyapi.h"

#include "net/proxymanager.h"
#include "script/luabinder.h"
#include "script/luainterface.h"

namespace script {

void registerProxyApi()
{
    g_lua.registerSingletonClass("g_proxy");
    g_lua.bindSingletonFunction<void(const std::string&, uint16_t, int32_t)>("g_proxy", "addProxy", &ProxyManager::addProxy, &g_proxy);
    g_lua.bindSingletonFunction<void(const std::string&, uint16_t)>("g_proxy", "removeProxy", &ProxyManager::removeProxy, &g_proxy);
    g_lua.bindSingletonFunction<void()>("g_proxy", "clear", &ProxyManager::clear, &g_proxy);
    g_lua.bindSingletonFunction<void(int32_t)>("g_proxy", "setMaxActiveProxies", &ProxyManager::setMaxActiveProxies, &g_proxy);
    g_lua.bindSingletonFunction<std::map<std::string, uint32_t>() const>("g_proxy", "getProxies", &ProxyManager::getProxies, &g_proxy);
    g_lua.bindSingletonFunction<std::map<std::string, std::string>() const>("g_proxy", "getProxiesDebugInfo",
                                                                            &ProxyManager::getProxiesDebugInfo, &g_proxy);
    g_lua.bindSingletonFunction<int32_t() const>("g_proxy", "getPing", &ProxyManager::getPing, &g_proxy);
}

}
