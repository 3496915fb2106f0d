#include "ui/layout/flexremeasure.h"

#include "ui/widget/uiwidget.h"

#include <boost/unordered/unordered_flat_set.hpp>

#include <array>
#include <memory>
#include <vector>

namespace {

thread_local int32_t t_flexDepth = 0;

struct RemeasureQueue
{
    struct Entry
    {
        const UIWidget* widget{ nullptr };
        UIWidgetPtr ref;
    };
    std::vector<Entry> entries;
    boost::unordered_flat_set<const UIWidget*> queued;
};

thread_local std::unique_ptr<std::array<RemeasureQueue, MaxFlexDepth>> t_queues;
thread_local uint64_t t_invalidations = 0;
thread_local FlexRemeasureObserver t_observer = nullptr;
thread_local uint64_t t_flushes = 0;

RemeasureQueue* queueOfDepth()
{
    if (t_flexDepth < 1 || t_flexDepth > MaxFlexDepth)
        return nullptr;
    if (!t_queues)
        initFlexRemeasureQueues();
    return &(*t_queues)[static_cast<size_t>(t_flexDepth - 1)];
}

bool isWithin(const UIWidget* widget, const UIWidget* ancestor)
{
    for (const UIWidget* up = widget; up; up = up->getParent().get()) {
        if (up == ancestor)
            return true;
    }
    return false;
}

}

int32_t& flexDepth()
{
    return t_flexDepth;
}

void initFlexRemeasureQueues()
{
    if (!t_queues)
        t_queues = std::make_unique<std::array<RemeasureQueue, MaxFlexDepth>>();
}

void queueFlexRemeasure(const UIWidgetPtr& widget)
{
    if (!widget || widget->isDestroyed())
        return;
    RemeasureQueue* queue = queueOfDepth();
    if (!queue)
        return;
    for (const UIWidget* up = widget.get(); up; up = up->getParent().get()) {
        if (queue->queued.contains(up))
            return;
    }
    // A widget without children has no queued descendants to drop.
    const bool hasChildren = !widget->getChildren().empty();
    for (auto& entry : queue->entries) {
        if (!entry.widget)
            continue;
        if (entry.ref->isDestroyed() || (hasChildren && isWithin(entry.widget, widget.get()))) {
            queue->queued.erase(entry.widget);
            entry = {};
        }
    }
    queue->entries.push_back({ widget.get(), widget });
    queue->queued.insert(widget.get());
}

void flushFlexRemeasure()
{
    RemeasureQueue* queue = queueOfDepth();
    if (!queue || queue->entries.empty())
        return;
    ++t_flushes;
    for (const auto& entry : queue->entries) {
        if (!entry.widget || queue->queued.erase(entry.widget) == 0)
            continue;
        if (!entry.ref->isDestroyed()) {
            entry.ref->invalidateHtmlSizes();
            ++t_invalidations;
            if (t_observer)
                t_observer(*entry.ref, t_flushes);
        }
    }
    queue->entries.clear();
    queue->queued.clear();
}

uint64_t flexRemeasureInvalidations()
{
    return t_invalidations;
}

void setFlexRemeasureObserver(FlexRemeasureObserver observer)
{
    t_observer = observer;
}
