#include "ui/htmltasks.h"

#include "ui/uiwidget.h"

std::vector<UIWidgetPtr> g_htmlTasks;
bool g_htmlTasksPosted = false;

void flushHtmlTasks()
{
    // Until the HTML layout pass lands the work is only dropped.
    g_htmlTasksPosted = false;
    auto tasks = std::move(g_htmlTasks);
    g_htmlTasks.clear();
    for (const auto& widget : tasks)
        widget->setPropertyRaw(FlagHtmlRelayoutPending | FlagHtmlUpdatePending, false);
}
