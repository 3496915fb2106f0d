#pragma once

#include "app/core/stats.h"

// Answers the widgets report of g_stats from the UI manager's tree.
class UIWidgetInspector : public Stats::WidgetInspector
{
public:
    UIWidget* getRootWidget() override;
    std::string getId(UIWidget* widget) override;
    std::string getSource(UIWidget* widget) override;
    std::vector<UIWidget*> getChildren(UIWidget* widget) override;
    long getUseCount(UIWidget* widget) override;
};
