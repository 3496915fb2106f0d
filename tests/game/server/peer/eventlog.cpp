#include "game/server/peer/eventlog.h"

#include <algorithm>

namespace loopback {

void EventLog::add(ServerEvent event)
{
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
    }
    m_changed.notify_all();
}

std::vector<ServerEvent> EventLog::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

bool EventLog::waitFor(const Predicate& predicate, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return predicate(m_events); });
}

bool EventLog::waitForKind(ServerEvent::Kind kind, std::chrono::milliseconds timeout) const
{
    return waitFor([kind](const std::vector<ServerEvent>& events) {
        return std::any_of(events.begin(), events.end(), [kind](const ServerEvent& e) { return e.kind == kind; });
    }, timeout);
}

}
