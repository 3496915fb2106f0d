#pragma once

#include "app/util/color.h"
#include "app/util/point.h"
#include "app/util/rect.h"
#include "ui/widget/uiwidget.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

// Line graphs of integer values with value labels, a title and a hover box
// marking the value under the mouse. Graphs are addressed by 1-based index.
class UIGraph : public UIWidget
{
public:
    struct Graph
    {
        std::vector<Point> points;
        std::deque<int32_t> values;
        std::pair<Point, Point> infoLine;
        Rect unadjustedInfoRect;
        Rect infoTextRect;
        Rect infoRect;
        Rect infoIconRect{ 0, 0, 10, 10 };
        Rect markerRect{ 0, 0, 5, 5 };
        Rect markerBackgroundRect{ 0, 0, 7, 7 };
        std::string composedInfoText;
        std::string infoText{ "Value: " };
        Color infoLineColor{ Color::white };
        Color textBackground{ 0, 0, 0, 100 };
        Color lineColor{ Color::white };
        int32_t lineWidth{ 1 };
        int32_t infoIndex{ -1 };
        bool visible{ true };
    };

    // Values kept in a row of small ones before the next goes in anyway.
    static constexpr size_t MaxSmallValueRun = 10;

    size_t createGraph();
    size_t getGraphsCount() const { return m_graphs.size(); }
    void clear();
    void addValue(size_t index, int value, bool ignoreSmallValues = false);
    // A negative capacity widens to a huge one; nothing is reserved for it.
    void setCapacity(int capacity);
    size_t getCapacity() const { return m_capacity; }
    void setTitle(const std::string& title) { m_title = title; }
    void setShowLabels(bool show) { m_showLabels = show; }
    void setShowInfo(bool show) { m_showInfo = show; }
    void setLineWidth(size_t index, int width);
    void setLineColor(size_t index, const Color& color);
    void setInfoText(size_t index, const std::string& text);
    void setInfoLineColor(size_t index, const Color& color);
    void setTextBackground(size_t index, const Color& color);
    void setGraphVisible(size_t index, bool visible);

    // Null for an index outside 1 to the count.
    const Graph* getGraph(size_t index) const;
    const std::string& getMinText() const { return m_minText; }
    const std::string& getMaxText() const { return m_maxText; }
    const std::string& getLastText() const { return m_lastText; }
    const std::string& getAverageText() const { return m_averageText; }
    bool needsUpdate() const { return m_needsUpdate; }
    size_t getSmallValueRun() const { return m_smallValueRun; }

    static std::string formatValue(int32_t value);

    // The drawing steps, reachable for a test without a window.
    void updateGraph();
    // True when the info moved to another value.
    bool updateInfo(Graph& graph, int mouseX);
    void arrangeInfoBoxes();

    void drawSelf(DrawPoolType drawPane) override;
    void onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode) override;
    void onGeometryChange(const Rect& oldRect, const Rect& newRect) override;
    void onLayoutUpdate() override;
    void onVisibilityChange(bool visible) override;

private:
    // Logs the out-of-bounds warning of the operation for a bad index.
    Graph* graphAt(size_t index, const char* operation);
    void drawLines();
    void drawInfo(bool infoChanged);
    void drawLabels();

    std::string m_minText;
    std::string m_maxText;
    std::string m_lastText;
    std::string m_averageText;
    std::string m_title;
    bool m_showLabels{ true };
    bool m_showInfo{ true };
    bool m_needsUpdate{ false };
    size_t m_capacity{ 100 };
    size_t m_smallValueRun{ 0 };
    std::vector<Graph> m_graphs;
};
