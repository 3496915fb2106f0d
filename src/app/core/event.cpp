#include "app/core/event.h"

#include "app/core/recyclingallocator.h"

#include <new>
#include <utility>

namespace {

using NameAllocator = recycling::Allocator<std::string>;

// What a moved-from event is left with. It is never destroyed, so events
// that outlive static destruction still read a valid name.
const std::string* emptyName() noexcept
{
    alignas(std::string) static unsigned char storage[sizeof(std::string)];
    static const std::string* const empty = new (storage) std::string;
    return empty;
}

struct DefaultNames
{
    std::string names[4]{ "Event", "ScheduledEvent", "CycleEvent", "DeferEvent" };
};

// Never destroyed either, for the same reason.
const DefaultNames& defaultNames() noexcept
{
    alignas(DefaultNames) static unsigned char storage[sizeof(DefaultNames)];
    static const DefaultNames* const names = new (storage) DefaultNames;
    return *names;
}

const std::string* defaultName(Event::DefaultName name) noexcept
{
    return &defaultNames().names[static_cast<int>(name)];
}

const std::string* findDefaultName(const std::string& text) noexcept
{
    for (const std::string& name : defaultNames().names) {
        if (name == text)
            return &name;
    }
    return nullptr;
}

// Own names sit in recycled blocks: named events come and go by the
// thousand, like the events themselves.
const std::string* newName(std::string text)
{
    NameAllocator allocator;
    std::string* name = allocator.allocate(1);
    new (name) std::string(std::move(text));
    return name;
}

}

Event::Event(std::string name, std::function<void()> callback) : m_callback(std::move(callback))
{
    if (const std::string* shared = findDefaultName(name)) {
        m_name = shared;
        return;
    }
    m_name = newName(std::move(name));
    m_ownsName = true;
}

Event::Event(DefaultName name, std::function<void()> callback) :
    m_callback(std::move(callback)), m_name(defaultName(name))
{}

Event::Event(const Event& other) :
    LuaObject(other),
    m_callback(other.m_callback),
    m_canceled(other.m_canceled),
    m_executed(other.m_executed),
    m_name(emptyName())
{
    takeName(other);
}

Event::Event(Event&& other) noexcept :
    LuaObject(other),
    m_callback(std::move(other.m_callback)),
    m_canceled(other.m_canceled),
    m_executed(other.m_executed),
    m_ownsName(std::exchange(other.m_ownsName, false)),
    m_name(std::exchange(other.m_name, emptyName()))
{}

Event& Event::operator=(const Event& other)
{
    if (this == &other)
        return *this;
    LuaObject::operator=(other);
    m_callback = other.m_callback;
    m_canceled = other.m_canceled;
    m_executed = other.m_executed;
    takeName(other);
    return *this;
}

Event& Event::operator=(Event&& other) noexcept
{
    if (this == &other)
        return *this;
    LuaObject::operator=(other);
    m_callback = std::move(other.m_callback);
    m_canceled = other.m_canceled;
    m_executed = other.m_executed;
    dropName();
    m_ownsName = std::exchange(other.m_ownsName, false);
    m_name = std::exchange(other.m_name, emptyName());
    return *this;
}

Event::~Event() { dropName(); }

void Event::takeName(const Event& other)
{
    // The copy is made before the old name goes: a throw leaves this as it was.
    const std::string* name = other.m_ownsName ? newName(*other.m_name) : other.m_name;
    dropName();
    m_name = name;
    m_ownsName = other.m_ownsName;
}

void Event::dropName() noexcept
{
    if (!m_ownsName)
        return;
    NameAllocator allocator;
    std::string* name = const_cast<std::string*>(m_name);
    name->~basic_string();
    allocator.deallocate(name, 1);
    m_ownsName = false;
    m_name = emptyName();
}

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
