#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>

class ProxyLink;
class SessionLink;

// Shared by the proxies, the sessions and the proxy manager; touched only on
// the proxy thread.
namespace proxy {

// Every proxy started and not yet terminated; keeps them alive.
extern std::set<std::shared_ptr<ProxyLink>> runningProxies;
// Lets a proxy hand a received frame to its session.
extern std::map<uint32_t, std::weak_ptr<SessionLink>> sessionsById;
// Low 32 bits of the wall clock in nanoseconds at program start; sent in
// every ping.
extern const uint32_t instanceId;

}
