#pragma once

#include "net/proxy/proxyframe.h"

#include <boost/system/error_code.hpp>

#include <cstdint>

// What a proxy hands the frames of one game session to. Runs on the proxy
// thread.
class Session
{
public:
    virtual ~Session() = default;
    virtual void onPacket(uint32_t packetId, uint32_t acknowledgement, const ProxyFramePtr& gameFrame) = 0;
    virtual void terminate(boost::system::error_code error) = 0;
};
