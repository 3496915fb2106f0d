#pragma once

#include <boost/system/error_code.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Carries protocols through relay servers instead of a direct connection.
// Sessions are made, fed and removed on the processing thread; their packet
// and error callbacks run on the manager's own thread.
class ProxyManager
{
public:
    using Packet = std::shared_ptr<std::vector<uint8_t>>;
    // One whole game frame, its 16-bit size first.
    using PacketCallback = std::function<void(const Packet&)>;
    using ErrorCallback = std::function<void(const boost::system::error_code&)>;

    virtual ~ProxyManager() = default;

    // True while proxies are listed.
    virtual bool isActive() const = 0;
    // A session towards the game port; its id is never 0.
    virtual uint32_t createSession(uint16_t port, PacketCallback onPacket, ErrorCallback onError) = 0;
    // One framed message; dropped when no session has the id.
    virtual void send(uint32_t sessionId, const Packet& packet) = 0;
    // Does nothing when no session has the id.
    virtual void removeSession(uint32_t sessionId) = 0;

    // Read by the manager's thread when a session starts.
    void setMaxActiveProxies(int32_t count) { m_maxActiveProxies.store(count > 0 ? count : 1); }
    int32_t getMaxActiveProxies() const { return m_maxActiveProxies.load(); }

private:
    std::atomic<int32_t> m_maxActiveProxies{ 2 };
};

// The application installs its manager before scripts run; nullptr leaves
// protocols without proxies.
ProxyManager* getProxyManager();
void setProxyManager(ProxyManager* manager);
