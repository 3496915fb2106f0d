#include "script/api/framework/coreapi.h"

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "resources/config/configmanager.h"
#include "resources/kvml/kvmlnode.h"
#include "script/luabinder.h"
#include "script/luacallback.h"

#include <functional>
#include <string>
#include <vector>

namespace script {

void registerClockApi()
{
    g_lua.registerSingletonClass("g_clock");
    g_lua.bindSingletonFunction<int64_t() const>("g_clock", "micros", &Clock::micros, &g_clock);
    g_lua.bindSingletonFunction<int64_t() const>("g_clock", "millis", &Clock::millis, &g_clock);
    g_lua.bindSingletonFunction<float() const>("g_clock", "seconds", &Clock::seconds, &g_clock);
    g_lua.bindSingletonFunction<int64_t() const>("g_clock", "realMillis", &Clock::realMillis, &g_clock);
    g_lua.bindSingletonFunction<int64_t() const>("g_clock", "realMicros", &Clock::realMicros, &g_clock);
}

void registerConfigsApi()
{
    g_lua.registerSingletonClass("g_configs");
    g_lua.bindSingletonFunction<ConfigPtr() const>("g_configs", "getSettings", &ConfigManager::getSettings, &g_configs);
    g_lua.bindSingletonFunction<ConfigPtr(const std::string&) const>("g_configs", "get", &ConfigManager::get, &g_configs);
    g_lua.bindSingletonFunction<ConfigPtr(const std::string&)>("g_configs", "loadSettings", &ConfigManager::loadSettings, &g_configs);
    g_lua.bindSingletonFunction<ConfigPtr(const std::string&)>("g_configs", "load", &ConfigManager::load, &g_configs);
    g_lua.bindSingletonFunction<bool(const std::string&)>("g_configs", "unload", &ConfigManager::unload, &g_configs);
    g_lua.bindSingletonFunction<ConfigPtr(const std::string&)>("g_configs", "create", &ConfigManager::create, &g_configs);
    g_lua.bindSingletonFunction<void()>("g_configs", "saveSettings", &ConfigManager::saveSettings, &g_configs);
}

void registerDispatcherApi()
{
    using Callback = std::function<void()>;
    g_lua.registerSingletonClass("g_dispatcher");
    g_lua.bindSingletonFunction<EventPtr(Callback)>("g_dispatcher", "addEvent", &EventDispatcher::addEvent, &g_dispatcher);
    g_lua.bindSingletonFunction<EventPtr(std::string, Callback)>("g_dispatcher", "addEventEx", &EventDispatcher::addEventEx, &g_dispatcher);
    g_lua.bindSingletonFunction<ScheduledEventPtr(Callback, int)>("g_dispatcher", "scheduleEvent", &EventDispatcher::scheduleEvent,
                                                                  &g_dispatcher);
    g_lua.bindSingletonFunction<ScheduledEventPtr(std::string, Callback, int)>("g_dispatcher", "scheduleEventEx",
                                                                               &EventDispatcher::scheduleEventEx, &g_dispatcher);
    g_lua.bindSingletonFunction<ScheduledEventPtr(Callback, int)>("g_dispatcher", "cycleEvent", &EventDispatcher::cycleEvent,
                                                                  &g_dispatcher);
    g_lua.bindSingletonFunction<ScheduledEventPtr(std::string, Callback, int)>("g_dispatcher", "cycleEventEx",
                                                                               &EventDispatcher::cycleEventEx, &g_dispatcher);
    g_lua.bindSingletonFunction<void(Callback)>("g_dispatcher", "deferEvent", &EventDispatcher::deferEvent, &g_dispatcher);
    g_lua.bindSingletonFunction<void(std::string, Callback)>("g_dispatcher", "deferEventEx", &EventDispatcher::deferEventEx,
                                                             &g_dispatcher);
}

void registerConfigApi()
{
    g_lua.registerClass("Config");
    g_lua.bindClassMemberFunction<Config, bool()>("save", &Config::save);
    g_lua.bindClassMemberFunction<Config, void(const std::string&, const std::string&)>("setValue", &Config::setValue);
    g_lua.bindClassMemberFunction<Config, void(const std::string&, const std::vector<std::string>&)>("setList", &Config::setList);
    g_lua.bindClassMemberFunction<Config, std::string(const std::string&) const>("getValue", &Config::getValue);
    g_lua.bindClassMemberFunction<Config, std::vector<std::string>(const std::string&) const>("getList", &Config::getList);
    g_lua.bindClassMemberFunction<Config, bool(const std::string&) const>("exists", &Config::exists);
    g_lua.bindClassMemberFunction<Config, void(const std::string&)>("remove", &Config::remove);
    g_lua.bindClassMemberFunction<Config, void(const std::string&, const KVMLNodePtr&)>("setNode", &Config::setNode);
    g_lua.bindClassMemberFunction<Config, KVMLNodePtr(const std::string&) const>("getNode", &Config::getNode);
    g_lua.bindClassMemberFunction<Config, int(const std::string&) const>("getNodeSize", &Config::getNodeSize);
    g_lua.bindClassMemberFunction<Config, KVMLNodePtr(const std::string&, const KVMLNodePtr&)>("getOrCreateNode",
                                                                                               &Config::getOrCreateNode);
    g_lua.bindClassMemberFunction<Config, void(const std::string&, const KVMLNodePtr&)>("mergeNode", &Config::mergeNode);
    g_lua.bindClassMemberFunction<Config, const std::string&() const>("getFileName", &Config::getFileName);
    g_lua.bindClassMemberFunction<Config, void()>("clear", &Config::clear);
}

void registerEventApi()
{
    g_lua.registerClass("Event");
    g_lua.bindClassMemberFunction<Event, void()>("cancel", &Event::cancel);
    // Virtual: a scheduled event runs its own execute.
    g_lua.bindClassMemberFunction<Event, void()>("execute", &Event::execute);
    g_lua.bindClassMemberFunction<Event, bool() const>("isCanceled", &Event::isCanceled);
    g_lua.bindClassMemberFunction<Event, bool() const>("isExecuted", &Event::isExecuted);

    g_lua.registerClass("ScheduledEvent", "Event");
    g_lua.bindClassMemberFunction<ScheduledEvent, bool()>("nextCycle", &ScheduledEvent::nextCycle);
    g_lua.bindClassMemberFunction<ScheduledEvent, int() const>("ticks", &ScheduledEvent::ticks);
    g_lua.bindClassMemberFunction<ScheduledEvent, int() const>("remainingTicks", &ScheduledEvent::remainingTicks);
    g_lua.bindClassMemberFunction<ScheduledEvent, int() const>("delay", &ScheduledEvent::delay);
    g_lua.bindClassMemberFunction<ScheduledEvent, int() const>("cyclesExecuted", &ScheduledEvent::cyclesExecuted);
    g_lua.bindClassMemberFunction<ScheduledEvent, int() const>("maxCycles", &ScheduledEvent::maxCycles);
}

}
