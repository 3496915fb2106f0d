#pragma once

#include "ui/layout/uiboxlayout.h"

// Stacks the owner's visible children in one column, top down or from the
// bottom up.
class UIVerticalLayout : public UIBoxLayout
{
public:
    using UIBoxLayout::UIBoxLayout;

    void applyStyle(const KVMLNodePtr& styleNode) override;
    bool isUIVerticalLayout() const override { return true; }
    void setAlignBottom(bool alignBottom);
    bool isAlignBottom() const { return m_alignBottom; }

protected:
    bool internalUpdate() override;
    Rect fittedRect() const override;

private:
    bool m_alignBottom{ false };
};
