#pragma once

#include "app/core/threadtally.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class UIWidget;

// Built-in profiler and live-object counters. Paused from program start:
// while paused, timing scopes allocate nothing and take no lock.
class Stats
{
public:
    static constexpr int TypeCount = 7;

    struct Sample
    {
        int64_t elapsed{ 0 };
        std::string name;
        std::string description;
    };

    // What the widget report needs of the widget toolkit, which lives above
    // this library; the UI manager registers its implementation.
    class WidgetInspector
    {
    public:
        virtual ~WidgetInspector() = default;
        virtual UIWidget* getRootWidget() = 0;
        virtual std::string getId(UIWidget* widget) = 0;
        virtual std::string getSource(UIWidget* widget) = 0;
        virtual std::vector<UIWidget*> getChildren(UIWidget* widget) = 0;
        // Shared owners of the widget, not counting the caller's own reference.
        virtual long getUseCount(UIWidget* widget) = 0;
    };

    void add(int type, std::unique_ptr<Sample> sample);

    std::string get(int type, int limit, bool pretty);
    std::string getSlow(int type, int limit, unsigned minMillis, bool pretty);
    std::string getWidgetsInfo(int limit, bool pretty);

    void clear(int type);
    void clearSlow(int type);
    void clearAll();
    int types() const { return TypeCount; }

    void pause() { m_paused.exchange(true); }
    void resume() { m_paused.exchange(false); }
    bool isPaused() const { return m_paused.load(std::memory_order_relaxed); }

    int64_t getSleepTime() const { return m_sleepTime.load(); }
    void resetSleepTime() { m_sleepTime.store(0); }

    void setWidgetInspector(WidgetInspector* inspector) { m_widgetInspector = inspector; }
    void addWidget(UIWidget* widget);
    void removeWidget(UIWidget* widget);
    void addTexture() { ++m_texturesCreated; }
    void removeTexture() { ++m_texturesDestroyed; }
    void addThing() { m_thingsCreated.add(); }
    void removeThing() { m_thingsDestroyed.add(); }
    void removeThings(uint32_t count) { m_thingsDestroyed.add(count); }
    void addCreature() { ++m_creaturesCreated; }
    void removeCreature() { ++m_creaturesDestroyed; }

private:
    struct Total
    {
        uint32_t calls{ 0 };
        int64_t time{ 0 };
        std::string description;
    };

    struct TypeData
    {
        boost::unordered_flat_map<std::string, Total> totals;
        std::deque<std::unique_ptr<Sample>> slow;
        int64_t resetTime{ 0 };
    };

    static bool isValidType(int type) { return type >= 0 && type < TypeCount; }

    std::mutex m_mutex;
    std::array<TypeData, TypeCount> m_types;
    std::atomic<bool> m_paused{ true };
    std::atomic<int64_t> m_sleepTime{ 0 };

    // The widget set belongs to the thread that owns the widgets.
    std::set<UIWidget*> m_widgets;
    WidgetInspector* m_widgetInspector{ nullptr };
    std::atomic<uint32_t> m_widgetsCreated{ 0 };
    std::atomic<uint32_t> m_widgetsDestroyed{ 0 };
    std::atomic<uint32_t> m_texturesCreated{ 0 };
    std::atomic<uint32_t> m_texturesDestroyed{ 0 };
    // A map description makes and drops thousands of things at a time.
    ThreadTally m_thingsCreated;
    ThreadTally m_thingsDestroyed;
    std::atomic<uint32_t> m_creaturesCreated{ 0 };
    std::atomic<uint32_t> m_creaturesDestroyed{ 0 };
};

extern Stats g_stats;
