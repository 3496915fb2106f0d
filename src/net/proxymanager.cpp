#include "net/proxymanager.h"

namespace {

ProxyManager* g_proxyManager = nullptr;

}

ProxyManager* getProxyManager() { return g_proxyManager; }

void setProxyManager(ProxyManager* manager) { g_proxyManager = manager; }
