#pragma once

#include "app/core/luaobject.h"

#include <functional>
#include <memory>
#include <string>

// One unit of deferred work that a dispatcher runs on the thread polling it.
// Flags and callback belong to that thread. Scripts may keep fields on an
// event (its callback, so that it is not collected while pending); a copy
// has no field table.
class Event : public LuaObject
{
public:
    Event(std::string name, std::function<void()> callback);
    Event(const Event&) = default;
    Event(Event&&) = default;
    Event& operator=(const Event&) = default;
    Event& operator=(Event&&) = default;
    ~Event() override = default;

    virtual void execute();
    void cancel();
    // Drops the callback (and what it captured) without marking the event.
    void releaseCallback() { m_callback = nullptr; }

    bool isCanceled() const { return m_canceled; }
    bool isExecuted() const { return m_executed; }
    bool hasCallback() const { return static_cast<bool>(m_callback); }
    const std::string& getName() const { return m_name; }

protected:
    std::string m_name;
    std::function<void()> m_callback;
    bool m_canceled{ false };
    bool m_executed{ false };
};

using EventPtr = std::shared_ptr<Event>;
