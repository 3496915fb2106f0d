#pragma once

#include "ui/layout/flexitem.h"
#include "ui/base/sizelength.h"

#include <vector>

class UIWidget;

// One run of the flexbox layout over a container's children. UIWidget's
// layoutFlex brackets it with the running flag and the nesting depth; the
// item and line lists are scratch of that depth, reused run after run.
class FlexLayout
{
public:
    FlexLayout(UIWidget& container, std::vector<FlexItem>& items, std::vector<FlexLine>& lines);
    void run();
    // The width the ancestors leave a container whose own width is open.
    static int availableWidthAbove(const UIWidget& container);

private:
    void readContainer();
    void resolveAutoWidth();
    int availableWidthFromAncestors();
    void collectItems();
    void fillItem(FlexItem& item);
    void stretchColumnItemWidth(FlexItem& item, const FlexStyle& style);
    void breakLines();
    void computeLineCrossSizes();
    void resolveContainerCross();
    void layoutMainAxis(FlexLine& line);
    // Grows the items by the free space, or shrinks them by the overflow.
    void distributeSpace(FlexLine& line, double space, bool growing);
    void remeasureRowItems();
    void layoutCrossAxis();
    void applyRects();
    void resizeContainer();
    void relayoutChangedItems();
    void layoutAbsoluteChildren();

    UIWidget& m_container;
    std::vector<FlexItem>& m_items;
    std::vector<FlexLine>& m_lines;
    FlexStyle m_style;
    bool m_horizontal{ true };
    bool m_reversed{ false };
    bool m_wrap{ false };
    bool m_isFlexItem{ false };
    bool m_sharesOrientation{ false };
    bool m_mainAuto{ false };
    bool m_crossAuto{ false };
    int m_mainSize{ 0 };
    int m_crossSize{ 0 };
    int m_mainPadding{ 0 };
    int m_crossPadding{ 0 };
    int m_minMain{ 0 };
    int m_maxMain{ 0 };
    int m_minCross{ 0 };
    int m_maxCross{ 0 };
    double m_innerMain{ 0.0 };
    double m_innerCross{ 0.0 };
    double m_innerMinMain{ 0.0 };
    double m_innerMaxMain{ FlexItem::Unbounded };
    double m_innerMinCross{ 0.0 };
    double m_innerMaxCross{ FlexItem::Unbounded };
    double m_mainGap{ 0.0 };
    double m_crossGap{ 0.0 };
    double m_linesTotal{ 0.0 };
    int m_availableWidth{ -1 };
};
