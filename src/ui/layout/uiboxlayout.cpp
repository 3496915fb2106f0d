#include "ui/layout/uiboxlayout.h"

#include "app/core/eventdispatcher.h"
#include "resources/kvml/kvmlnode.h"
#include "ui/widget/uiwidget.h"

#include <algorithm>
#include <utility>
#include <vector>

void UIBoxLayout::applyStyle(const KVMLNodePtr& styleNode)
{
    UILayout::applyStyle(styleNode);
    for (const auto& node : styleNode->children()) {
        if (node->tag() == "spacing") {
            m_spacing = static_cast<int8_t>(node->value<int>());
            update();
        } else if (node->tag() == "fit-children") {
            m_fitChildren = node->value<bool>();
            update();
        }
    }
}

void UIBoxLayout::setSpacing(int8_t spacing)
{
    m_spacing = spacing;
    update();
}

void UIBoxLayout::setFitChildren(bool fitChildren)
{
    m_fitChildren = fitChildren;
    update();
}

namespace {

std::vector<std::weak_ptr<UIBoxLayout>> g_fitRequests;
bool g_fitRequestsPosted = false;

size_t depthOf(const UIWidget* widget)
{
    size_t depth = 0;
    for (const UIWidget* at = widget; at && at->getParent(); at = at->getParent().get())
        ++depth;
    return depth;
}

}

void UIBoxLayout::requestFit()
{
    if (m_fitRequested)
        return;
    m_fitRequested = true;
    g_fitRequests.push_back(std::static_pointer_cast<UIBoxLayout>(shared_from_this()));
    if (g_fitRequestsPosted)
        return;
    g_fitRequestsPosted = true;
    g_dispatcher.deferEvent(&UIBoxLayout::fitRequested);
}

Rect UIBoxLayout::fittedRect() const { return m_parentWidget->getRect(); }

void UIBoxLayout::fitRequested()
{
    g_fitRequestsPosted = false;
    struct Request
    {
        std::shared_ptr<UIBoxLayout> layout;
        size_t depth;
    };
    std::vector<Request> requests;
    requests.reserve(g_fitRequests.size());
    for (const auto& weak : std::exchange(g_fitRequests, {})) {
        if (auto layout = weak.lock()) {
            layout->m_fitRequested = false;
            requests.push_back({ layout, depthOf(layout->m_parentWidget.get()) });
        }
    }
    // A box fits around children already fitted: its size is then final.
    std::stable_sort(requests.begin(), requests.end(), [](const Request& a, const Request& b) { return a.depth > b.depth; });
    for (const Request& request : requests) {
        const UIWidgetPtr owner = request.layout->m_parentWidget;
        if (owner && request.layout->m_fitChildren && !owner->isDestroyed())
            owner->setRect(request.layout->fittedRect());
    }
}
