#pragma once

#include "app/util/size.h"
#include "ui/layout/uilayout.h"

#include <cstdint>

// Places the owner's visible children in equal cells, row by row. In flow
// mode the columns follow from the owner's width; with auto spacing the
// spacing stretches the columns across it, rows included.
class UIGridLayout : public UILayout
{
public:
    using UILayout::UILayout;

    void applyStyle(const KVMLNodePtr& styleNode) override;
    void addWidget(const UIWidgetPtr&) override { update(); }
    void removeWidget(const UIWidgetPtr&) override { update(); }
    bool isUIGridLayout() const override { return true; }

    void setCellSize(const Size& size) { setAndUpdate(m_cellSize, size); }
    void setCellWidth(int width) { setAndUpdate(m_cellSize.width, width); }
    void setCellHeight(int height) { setAndUpdate(m_cellSize.height, height); }
    void setCellSpacing(uint8_t spacing) { setAndUpdate(m_cellSpacing, spacing); }
    void setNumColumns(uint8_t columns) { setAndUpdate(m_numColumns, columns); }
    void setNumLines(uint16_t lines) { setAndUpdate(m_numLines, lines); }
    void setFlow(bool flow) { setAndUpdate(m_flow, flow); }
    void setAutoSpacing(bool autoSpacing) { setAndUpdate(m_autoSpacing, autoSpacing); }
    void setFitChildren(bool fitChildren) { setAndUpdate(m_fitChildren, fitChildren); }

    const Size& getCellSize() const { return m_cellSize; }
    uint8_t getCellSpacing() const { return m_cellSpacing; }
    // In flow mode, the values the last update computed for the width.
    uint8_t getNumColumns() const { return m_numColumns; }
    uint16_t getNumLines() const { return m_numLines; }
    bool isFlow() const { return m_flow; }
    bool isAutoSpacing() const { return m_autoSpacing; }
    bool isFitChildren() const { return m_fitChildren; }

protected:
    bool internalUpdate() override;

private:
    Size m_cellSize{ 16, 16 };
    uint8_t m_cellSpacing{ 0 };
    uint8_t m_numColumns{ 1 };
    uint16_t m_numLines{ 0 }; // 0: no limit
    bool m_autoSpacing{ false };
    bool m_fitChildren{ false };
    bool m_flow{ false };
};

using UIGridLayoutPtr = std::shared_ptr<UIGridLayout>;
