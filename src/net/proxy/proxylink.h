#pragma once

#include "net/proxy/proxyframe.h"

#include <cstdint>
#include <memory>

enum class ProxyState : int32_t { Disconnected = 0, Connecting = 1, Connected = 2, Ready = 3 };

// What a session uses of a proxy. Proxy thread.
class ProxyLink
{
public:
    virtual ~ProxyLink() = default;
    virtual ProxyState getState() const = 0;
    // Priority + ping; lower is better.
    virtual int32_t getScore() const = 0;
    virtual void send(const ProxyFramePtr& frame) = 0;
    virtual void addSession(uint32_t sessionId, uint16_t gamePort) = 0;
    virtual void removeSession(uint32_t sessionId) = 0;
};

using ProxyLinkPtr = std::shared_ptr<ProxyLink>;
