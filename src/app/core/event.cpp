#include "app/core/event.h"

#include <utility>

Event::Event(std::string name, std::function<void()> callback) :
    m_name(std::move(name)), m_callback(std::move(callback))
{}

void Event::execute()
{
    if (m_canceled || m_executed || !m_callback) {
        m_callback = nullptr;
        return;
    }
    // The callback is moved out while it runs: it may cancel its own event,
    // which must not destroy the function in the middle of its call. It is
    // released when this scope ends, thrown or not.
    auto callback = std::move(m_callback);
    m_callback = nullptr;
    callback();
    m_executed = true;
}

void Event::cancel()
{
    m_canceled = true;
    m_callback = nullptr;
}
