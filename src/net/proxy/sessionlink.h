#pragma once

#include "net/proxy/proxyframe.h"

#include <boost/system/error_code.hpp>

#include <cstdint>

// What a proxy hands the frames of one game session to. Proxy thread, except
// terminate, which either thread may call.
class SessionLink
{
public:
    virtual ~SessionLink() = default;
    virtual void onPacket(uint32_t packetId, uint32_t acknowledgement, const ProxyFramePtr& gameFrame) = 0;
    virtual void terminate(boost::system::error_code error) = 0;
};
