#include "ui/htmllayout/htmltasks.h"

#include "app/core/eventdispatcher.h"
#include "ui/widget/uiwidget.h"

#include <iterator>

std::vector<UIWidgetPtr> g_htmlTasks;
bool g_htmlTasksPosted = false;
int32_t g_htmlLayoutGeneration = 1;
uint64_t g_htmlTaskSweeps = 0;

namespace {

// Work per dispatcher event, so that a large page never stalls a frame.
constexpr int WidgetBudget = 2048;
constexpr int MaxSweeps = 48;

void postAgain()
{
    ++g_htmlLayoutGeneration;
    g_dispatcher.deferEvent(flushHtmlTasks);
}

}

void flushHtmlTasks()
{
    int budget = WidgetBudget;
    for (int sweep = 1;; ++sweep) {
        ++g_htmlTaskSweeps;
        std::vector<UIWidgetPtr> list = std::move(g_htmlTasks);
        g_htmlTasks.clear();
        size_t done = 0;
        for (; done < list.size() && budget > 0; ++done, --budget) {
            const UIWidgetPtr widget = std::move(list[done]);
            if (!widget || widget->isDestroyed())
                continue;
            const bool update = widget->hasProperty(FlagHtmlUpdatePending);
            const bool relayout = widget->hasProperty(FlagHtmlRelayoutPending);
            widget->setPropertyRaw(FlagHtmlUpdatePending | FlagHtmlRelayoutPending, false);
            if (update)
                widget->updateHtmlLayout();
            if (relayout)
                widget->layoutHtmlFlow();
        }
        const bool budgetSpent = budget == 0 && !g_htmlTasks.empty();
        if (done < list.size() || budgetSpent) {
            // What this sweep left comes before what was queued meanwhile.
            std::vector<UIWidgetPtr> rest(std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(done)),
                                          std::make_move_iterator(list.end()));
            rest.insert(rest.end(), std::make_move_iterator(g_htmlTasks.begin()),
                        std::make_move_iterator(g_htmlTasks.end()));
            g_htmlTasks = std::move(rest);
            postAgain();
            return;
        }
        if (g_htmlTasks.empty()) {
            ++g_htmlLayoutGeneration;
            g_htmlTasksPosted = false;
            return;
        }
        if (sweep >= MaxSweeps) {
            postAgain();
            return;
        }
    }
}
