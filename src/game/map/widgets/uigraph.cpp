#include "game/map/widgets/uigraph.h"

#include "app/core/logger.h"
#include "app/stdext/format.h"
#include "game/map/widgets/widgetthing.h"
#include "resources/kvml/kvmlnode.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

std::string formatScaled(float value, const char* suffix)
{
    if (value == static_cast<float>(static_cast<int64_t>(value)))
        return std::to_string(static_cast<int64_t>(value)) + suffix;
    return stdext::format("{:.1f}", value) + suffix;
}

} // namespace

std::string UIGraph::formatValue(int32_t value)
{
    const std::string sign = value < 0 ? "-" : "";
    const int64_t magnitude = std::llabs(static_cast<int64_t>(value));
    if (magnitude < 1000)
        return sign + std::to_string(magnitude);
    if (magnitude < 1000000)
        return sign + formatScaled(static_cast<float>(magnitude) / 1000.0f, "K");
    const float millions = static_cast<float>(magnitude) / 1000000.0f;
    if (millions >= 100.0f)
        return sign + std::to_string(static_cast<int64_t>(millions)) + "KK";
    return sign + formatScaled(millions, "KK");
}

size_t UIGraph::createGraph()
{
    m_graphs.emplace_back();
    return m_graphs.size();
}

void UIGraph::clear()
{
    m_graphs.clear();
    m_needsUpdate = true;
}

UIGraph::Graph* UIGraph::graphAt(size_t index, const char* operation)
{
    if (index >= 1 && index <= m_graphs.size())
        return &m_graphs[index - 1];
    g_logger.warning(stdext::format("[UIGraph::{} ({})] Graph of index {} out of bounds.", operation, getId(), index));
    return nullptr;
}

const UIGraph::Graph* UIGraph::getGraph(size_t index) const
{
    return index >= 1 && index <= m_graphs.size() ? &m_graphs[index - 1] : nullptr;
}

void UIGraph::addValue(size_t index, int value, bool ignoreSmallValues)
{
    if (index < 1 || index > m_graphs.size()) {
        g_logger.warning(stdext::format("[UIGraph::addValue ({})] Graph of index {} out of bounds. Use:\n"
                                        "    if graph:getGraphsCount() == 0 then\n"
                                        "        graph:createGraph()\n"
                                        "        graph:setLineWidth(1, 1)\n"
                                        "        graph:setLineColor(1, \"#FF0000\")\n"
                                        "    end\n"
                                        "    graph:addValue(1,value)",
                                        getId(), index));
        return;
    }
    Graph& graph = m_graphs[index - 1];
    if (ignoreSmallValues) {
        if (!graph.values.empty() && graph.values.back() <= 2 && value <= 2 && ++m_smallValueRun <= MaxSmallValueRun)
            return;
        m_smallValueRun = 0;
    }
    graph.values.push_back(value);
    while (graph.values.size() > m_capacity)
        graph.values.pop_front();
    m_needsUpdate = true;
}

void UIGraph::setCapacity(int capacity)
{
    m_capacity = static_cast<size_t>(static_cast<int64_t>(capacity));
    m_needsUpdate = true;
}

void UIGraph::setLineWidth(size_t index, int width)
{
    if (Graph* graph = graphAt(index, "setLineWidth")) {
        graph->lineWidth = width;
        m_needsUpdate = true;
    }
}

void UIGraph::setLineColor(size_t index, const Color& color)
{
    if (Graph* graph = graphAt(index, "setLineColor"))
        graph->lineColor = color;
}

void UIGraph::setInfoText(size_t index, const std::string& text)
{
    if (Graph* graph = graphAt(index, "setInfoText"))
        graph->infoText = text;
}

void UIGraph::setInfoLineColor(size_t index, const Color& color)
{
    if (Graph* graph = graphAt(index, "setInfoLineColor"))
        graph->infoLineColor = color;
}

void UIGraph::setTextBackground(size_t index, const Color& color)
{
    if (Graph* graph = graphAt(index, "setTextBackground"))
        graph->textBackground = color;
}

void UIGraph::setGraphVisible(size_t index, bool visible)
{
    if (Graph* graph = graphAt(index, "setGraphVisible"))
        graph->visible = visible;
}

void UIGraph::updateGraph()
{
    if (m_graphs.empty()) {
        m_minText = "0";
        m_maxText = "1";
        m_lastText = "0";
        m_averageText = "0.5";
        m_needsUpdate = false;
        return;
    }
    const Rect rect = getPaddingRect();
    const float width = static_cast<float>(rect.width());
    const float height = static_cast<float>(rect.height());
    const Graph* lastWithValues = nullptr;
    int32_t lastMin = 0;
    int32_t lastMax = 1;
    for (Graph& graph : m_graphs) {
        if (graph.values.empty())
            continue;
        const auto [low, high] = std::minmax_element(graph.values.begin(), graph.values.end());
        const int64_t span = int64_t{ *high } - *low;
        const int64_t range = span == 0 ? 1 : span;
        const size_t gaps = graph.values.size() - 1;
        const float step = width / static_cast<float>(gaps > 0 ? gaps : 1);
        graph.points.resize(graph.values.size());
        for (size_t i = 0; i < graph.values.size(); ++i) {
            const float share = static_cast<float>(int64_t{ graph.values[i] } - *low) / static_cast<float>(range);
            graph.points[i] = Point(static_cast<int>(static_cast<float>(i) * step + static_cast<float>(rect.left())),
                                    static_cast<int>(static_cast<float>(rect.top()) + height - share * height));
        }
        lastWithValues = &graph;
        lastMin = *low;
        lastMax = *high;
    }
    m_minText = lastWithValues ? formatValue(lastMin) : "0";
    m_maxText = lastWithValues ? formatValue(lastMax) : "1";

    const Graph& first = m_graphs.front();
    if (first.values.empty()) {
        m_lastText = "0";
        m_averageText = "0.5";
    } else {
        float sum = 0;
        for (const int32_t value : first.values)
            sum += static_cast<float>(value);
        m_lastText = formatValue(first.values.back());
        m_averageText = formatValue(static_cast<int32_t>(sum / static_cast<float>(first.values.size())));
    }
    m_needsUpdate = false;
}

void UIGraph::onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    for (const auto& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "capacity")
            setCapacity(node->value<int>());
        else if (tag == "title")
            m_title = node->value<std::string>();
        else if (tag == "show-labels")
            m_showLabels = node->value<bool>();
        else if (tag == "show-info")
            m_showInfo = node->value<bool>();
    }
}

void UIGraph::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    UIWidget::onGeometryChange(oldRect, newRect);
    m_needsUpdate = true;
}

void UIGraph::onLayoutUpdate()
{
    UIWidget::onLayoutUpdate();
    m_needsUpdate = true;
}

void UIGraph::onVisibilityChange(bool visible)
{
    UIWidget::onVisibilityChange(visible);
    m_needsUpdate = visible;
}
