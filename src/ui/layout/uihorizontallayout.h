#pragma once

#include "ui/layout/uiboxlayout.h"

// Puts the owner's visible children side by side in one row, left to right
// or from the right edge, and sizes them to the row's height.
class UIHorizontalLayout : public UIBoxLayout
{
public:
    using UIBoxLayout::UIBoxLayout;

    void applyStyle(const KVMLNodePtr& styleNode) override;
    bool isUIHorizontalLayout() const override { return true; }

    void setAlignRight(bool alignRight) { setAndUpdate(m_alignRight, alignRight); }
    bool isAlignRight() const { return m_alignRight; }

protected:
    bool internalUpdate() override;
    Rect fittedRect() const override;

private:
    bool m_alignRight{ false };
};

using UIHorizontalLayoutPtr = std::shared_ptr<UIHorizontalLayout>;
