#include "app/core/stats.h"

#include "app/core/clock.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

Stats g_stats;

namespace {

constexpr int64_t SlowSampleMicros = 1000;
constexpr size_t MaxSlowSamples = 10000;
constexpr size_t MaxPrintedName = 45;
constexpr size_t NameColumns = 50;
constexpr size_t BusyWidgetChildren = 50;
constexpr size_t CrowdedSource = 20;

std::string_view printedName(const std::string& name)
{
    return std::string_view(name).substr(0, MaxPrintedName);
}

// A negative limit prints nothing, otherwise limit + 1 lines.
size_t lineCount(int limit)
{
    return limit < 0 ? 0 : static_cast<size_t>(limit) + 1;
}

struct SourceCount
{
    uint64_t widgets{ 0 };
    int64_t useCount{ 0 };
};

struct WidgetNode
{
    UIWidget* widget;
    size_t childCount;
    std::vector<WidgetNode> children;
};

WidgetNode buildTree(Stats::WidgetInspector& inspector, UIWidget* widget, std::set<UIWidget*>& reached)
{
    reached.insert(widget);
    auto children = inspector.getChildren(widget);
    WidgetNode node{ widget, children.size(), {} };
    node.children.reserve(children.size());
    for (UIWidget* child : children) {
        if (child && !reached.contains(child))
            node.children.push_back(buildTree(inspector, child, reached));
    }
    return node;
}

void printTree(std::string& out, Stats::WidgetInspector& inspector, const WidgetNode& node, int depth, int limit)
{
    if (depth >= limit || node.childCount < BusyWidgetChildren)
        return;
    out += std::string(static_cast<size_t>(depth), '-');
    out += fmt::format("{}|{}\n", inspector.getId(node.widget), node.childCount);
    for (const auto& child : node.children)
        printTree(out, inspector, child, depth + 1, limit);
}

void printSources(std::string& out, const std::map<std::string, SourceCount>& table, uint64_t threshold, int limit)
{
    std::vector<std::pair<std::string, SourceCount>> rows;
    for (const auto& [source, count] : table) {
        if (count.widgets > threshold)
            rows.emplace_back(source, count);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.widgets > b.second.widgets; });
    const size_t lines = std::min(rows.size(), static_cast<size_t>(std::max(limit, 1)));
    for (size_t i = 0; i < lines; ++i)
        out += fmt::format("{}|{}|{}\n", rows[i].first, rows[i].second.widgets, rows[i].second.useCount);
}

}

void Stats::add(int type, std::unique_ptr<Sample> sample)
{
    if (!isValidType(type) || isPaused() || !sample)
        return;

    std::lock_guard lock(m_mutex);
    auto& data = m_types[static_cast<size_t>(type)];
    auto [it, inserted] = data.totals.try_emplace(sample->name);
    if (inserted)
        it->second.description = sample->description;
    ++it->second.calls;
    it->second.time += sample->elapsed;

    if (sample->elapsed > SlowSampleMicros) {
        if (data.slow.size() > MaxSlowSamples)
            data.slow.pop_front();
        data.slow.push_back(std::move(sample));
    }
}

std::string Stats::get(int type, int limit, bool pretty)
{
    if (!isValidType(type))
        return {};

    std::lock_guard lock(m_mutex);
    const auto& data = m_types[static_cast<size_t>(type)];
    const int64_t now = stdext::micros();
    const uint64_t period = static_cast<uint64_t>(now - data.resetTime);

    std::vector<std::pair<const std::string*, const Total*>> entries;
    entries.reserve(data.totals.size());
    uint64_t sum = 0;
    for (const auto& [name, total] : data.totals) {
        entries.emplace_back(&name, &total);
        sum += static_cast<uint64_t>(total.time);
    }
    if (sum == 0 || period == 0)
        return {};
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second->time > b.second->time; });
    const size_t lines = std::min(entries.size(), lineCount(limit));

    std::string out;
    if (pretty) {
        out = fmt::format("Function{:>42}{:>10}{:>10}{:>10}\n", "Calls", "Time (ms)", "Time (%)", "Cpu (%)");
        for (size_t i = 0; i < lines; ++i) {
            const auto name = printedName(*entries[i].first);
            const auto time = static_cast<uint64_t>(entries[i].second->time);
            out += fmt::format("{}{:>{}}{:>10}{:>10}{:>10}\n", name, entries[i].second->calls, NameColumns - name.size(),
                               time / 1000, time * 100 / sum, time * 100 / period);
        }
    } else {
        out = fmt::format("Stats|{}|{}|{}|{}|{}\n", type, limit, now, sum, period);
        for (size_t i = 0; i < lines; ++i)
            out += fmt::format("{}|{}|{}\n", *entries[i].first, entries[i].second->calls, entries[i].second->time);
    }
    return out;
}

std::string Stats::getSlow(int type, int limit, unsigned minMillis, bool pretty)
{
    if (!isValidType(type))
        return {};

    std::lock_guard lock(m_mutex);
    const auto& slow = m_types[static_cast<size_t>(type)].slow;
    const int64_t minMicros = static_cast<int64_t>(minMillis) * 1000;
    const size_t lines = lineCount(limit);

    std::string out = pretty ? fmt::format("Function{:>42}{:>20}\n", "Time (ms)", "Extra description")
                             : fmt::format("Slow|{}|{}|{}|{}\n", type, limit, minMillis, stdext::micros());
    size_t printed = 0;
    for (auto it = slow.rbegin(); it != slow.rend() && printed < lines; ++it) {
        const Sample& sample = **it;
        if (sample.elapsed < minMicros)
            continue;
        ++printed;
        if (pretty) {
            const auto name = printedName(sample.name);
            out += fmt::format("{}{:>{}}{:>20}\n", name, sample.elapsed / 1000, NameColumns - name.size(), sample.description);
        } else {
            out += fmt::format("{}|{}|{}\n", sample.name, sample.elapsed, sample.description);
        }
    }
    return out;
}

std::string Stats::getWidgetsInfo(int limit, bool pretty)
{
    std::set<UIWidget*> reached;
    WidgetNode root{ nullptr, 0, {} };
    std::map<std::string, SourceCount> all;
    std::map<std::string, SourceCount> orphans;
    uint64_t orphanTotal = 0;

    if (m_widgetInspector) {
        if (UIWidget* rootWidget = m_widgetInspector->getRootWidget())
            root = buildTree(*m_widgetInspector, rootWidget, reached);
        for (UIWidget* widget : m_widgets) {
            const std::string source = m_widgetInspector->getSource(widget);
            const long useCount = m_widgetInspector->getUseCount(widget);
            auto& entry = all[source];
            ++entry.widgets;
            entry.useCount += useCount;
            if (!reached.contains(widget)) {
                auto& orphan = orphans[source];
                ++orphan.widgets;
                orphan.useCount += useCount;
                ++orphanTotal;
            }
        }
    }

    const uint32_t widgetsCreated = m_widgetsCreated.load(), widgetsDestroyed = m_widgetsDestroyed.load();
    const uint32_t texturesCreated = m_texturesCreated.load(), texturesDestroyed = m_texturesDestroyed.load();
    const uint32_t creaturesCreated = m_creaturesCreated.load(), creaturesDestroyed = m_creaturesDestroyed.load();
    const uint32_t thingsCreated = m_thingsCreated.load(), thingsDestroyed = m_thingsDestroyed.load();

    std::string out;
    if (pretty) {
        out += fmt::format("Widgets: {} ({}/{}/{})\n", widgetsCreated - widgetsDestroyed, widgetsDestroyed, widgetsCreated, orphanTotal);
        out += fmt::format("Textures: {} ({}/{})\n", texturesCreated - texturesDestroyed, texturesDestroyed, texturesCreated);
        out += fmt::format("Creatures: {} ({}/{})\n", creaturesCreated - creaturesDestroyed, creaturesDestroyed, creaturesCreated);
        out += fmt::format("Things: {} ({}/{})\n", thingsCreated - thingsDestroyed, thingsDestroyed, thingsCreated);
    } else {
        out += fmt::format("{}|{}|{}|{}\n", widgetsCreated - widgetsDestroyed, widgetsDestroyed, widgetsCreated, orphanTotal);
        out += fmt::format("{}|{}|{}\n", texturesCreated - texturesDestroyed, texturesDestroyed, texturesCreated);
        out += fmt::format("{}|{}|{}\n", creaturesCreated - creaturesDestroyed, creaturesDestroyed, creaturesCreated);
        out += fmt::format("{}|{}|{}\n", thingsCreated - thingsDestroyed, thingsDestroyed, thingsCreated);
    }

    out += "Active widgets (Widget|Childerns)\n";
    if (limit > 0 && root.widget)
        printTree(out, *m_widgetInspector, root, 0, limit);

    out += pretty ? "\n\nAll Widgets (Source|Widgets|UseCount)\n\n" : "AllWidgets|Source|Widgets|UseCount\n";
    printSources(out, all, CrowdedSource, limit);
    out += pretty ? "\n\nUnused Widgets (Source|Widgets|UseCount)\n\n" : "UnusedWidgets|Source|Widgets|UseCount\n";
    printSources(out, orphans, 0, limit);
    return out;
}

void Stats::clear(int type)
{
    if (!isValidType(type))
        return;
    std::lock_guard lock(m_mutex);
    auto& data = m_types[static_cast<size_t>(type)];
    data.totals.clear();
    data.resetTime = stdext::micros();
}

void Stats::clearSlow(int type)
{
    if (!isValidType(type))
        return;
    std::lock_guard lock(m_mutex);
    m_types[static_cast<size_t>(type)].slow.clear();
}

void Stats::clearAll()
{
    std::lock_guard lock(m_mutex);
    for (auto& data : m_types) {
        data.totals.clear();
        data.slow.clear();
    }
    m_sleepTime.store(0);
}

void Stats::addWidget(UIWidget* widget)
{
    ++m_widgetsCreated;
    m_widgets.insert(widget);
}

void Stats::removeWidget(UIWidget* widget)
{
    ++m_widgetsDestroyed;
    m_widgets.erase(widget);
}
