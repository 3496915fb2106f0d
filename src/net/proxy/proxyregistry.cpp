#include "net/proxy/proxyregistry.h"

#include "net/proxy/proxylink.h"
#include "net/proxy/sessionlink.h"

#include <chrono>

namespace proxy {

std::set<std::shared_ptr<ProxyLink>> runningProxies;
std::map<uint32_t, std::weak_ptr<SessionLink>> sessionsById;
const uint32_t instanceId = static_cast<uint32_t>(
    std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count());

}
