#pragma once

#include "app/core/luaobject.h"

#include <functional>
#include <memory>
#include <string>

// One unit of deferred work that a dispatcher runs on the thread polling it.
// Flags and callback belong to that thread. Scripts may keep fields on an
// event (its callback, so that it is not collected while pending); a copy
// has no field table.
//
// Thousands are queued each frame, so the object is kept small: the name is
// a pointer, to a shared default name or to a copy of its own.
// Dispatchers hand events out through a pointer that shares the event's
// block without linking shared_from_this: keep the pointer they return.
class Event : public LuaObject
{
public:
    // The names of events posted without one: "Event", "ScheduledEvent",
    // "CycleEvent" and "DeferEvent". One copy of each serves every event,
    // also those given one of these names as a string.
    enum class DefaultName
    {
        Event,
        ScheduledEvent,
        CycleEvent,
        DeferEvent,
    };

    Event(std::string name, std::function<void()> callback);
    Event(DefaultName name, std::function<void()> callback);
    Event(const Event& other);
    Event(Event&& other) noexcept;
    Event& operator=(const Event& other);
    Event& operator=(Event&& other) noexcept;
    ~Event() override;

    virtual void execute();
    void cancel();
    // Drops the callback (and what it captured) without marking the event.
    void releaseCallback() { m_callback = nullptr; }

    bool isCanceled() const { return m_canceled; }
    bool isExecuted() const { return m_executed; }
    bool hasCallback() const { return static_cast<bool>(m_callback); }
    const std::string& getName() const { return *m_name; }

protected:
    std::function<void()> m_callback;
    bool m_canceled{ false };
    bool m_executed{ false };

private:
    void takeName(const Event& other);
    void dropName() noexcept;

    bool m_ownsName{ false };
    const std::string* m_name;
};

using EventPtr = std::shared_ptr<Event>;
