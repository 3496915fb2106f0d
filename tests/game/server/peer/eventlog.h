#pragma once

#include "game/kit/wirethings.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace loopback {

// What the server saw, in order, for tests to check and wait on.
struct ServerEvent
{
    enum class Kind : uint8_t {
        AccountLogin,
        AccountLoginRefused,
        GameLogin,
        GameLoginRefused,
        Walk,
        WalkBlocked,
        Stop,
        Turn,
        Talk,
        Ping,
        PingAnswer,
        Logout,
        // A request the server does not serve; the rest of its message is dropped.
        Unhandled,
        // The connection was closed for a malformed frame or request.
        Dropped,
    };

    uint32_t session{ 0 };
    Kind kind{ Kind::Unhandled };
    // The error text, the spoken text, the drop reason or the opcode.
    std::string detail;
    // The player's position after the request.
    qentest::WirePosition position;
    uint8_t direction{ 0 };
    uint8_t mode{ 0 };
};

class EventLog
{
public:
    using Predicate = std::function<bool(const std::vector<ServerEvent>&)>;

    void add(ServerEvent event);
    std::vector<ServerEvent> snapshot() const;
    // True once the events satisfy the predicate, false after the time-out.
    bool waitFor(const Predicate& predicate, std::chrono::milliseconds timeout) const;
    bool waitForKind(ServerEvent::Kind kind, std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<ServerEvent> m_events;
};

}
