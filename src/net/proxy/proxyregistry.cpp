#include "net/proxy/proxyregistry.h"

#include "net/proxy/proxy.h"
#include "net/proxy/session.h"

#include <chrono>

namespace proxy {

std::set<std::shared_ptr<Proxy>> runningProxies;
std::map<uint32_t, std::weak_ptr<Session>> sessionsById;
const uint32_t instanceId = static_cast<uint32_t>(
    std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count());

}
