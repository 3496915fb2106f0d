#pragma once

#include "ui/layout/uilayout.h"

#include "app/util/rect.h"

#include <cstdint>

// Spacing and fit-children shared by the box layouts.
class UIBoxLayout : public UILayout
{
public:
    using UILayout::UILayout;

    void applyStyle(const KVMLNodePtr& styleNode) override;
    void addWidget(const UIWidgetPtr&) override { update(); }
    void removeWidget(const UIWidgetPtr&) override { update(); }
    bool isUIBoxLayout() const override { return true; }

    // Style values keep their low 8 bits: 300 is stored as 44.
    void setSpacing(int8_t spacing);
    void setFitChildren(bool fitChildren);
    int8_t getSpacing() const { return m_spacing; }
    bool isFitChildren() const { return m_fitChildren; }

protected:
    // Resizes the owner around its children on the next dispatcher turn.
    // Requests of that turn are served together, the deepest boxes first
    // and from the children as they stand then, so nested fitting boxes
    // settle at once instead of one level a turn.
    void requestFit();
    // The owner's rectangle resized to hold its visible children; a box of no
    // direction keeps it.
    virtual Rect fittedRect() const;

    int8_t m_spacing{ 0 };
    bool m_fitChildren{ false };

private:
    static void fitRequested();

    bool m_fitRequested{ false };
};
