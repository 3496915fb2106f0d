#pragma once

#include "ui/base/declarations.h"

#include <cstdint>
#include <vector>

// Widgets with pending HTML work, queued once each, and whether one flush is
// posted. The HTML layout pass owns what a flush does with them.
extern std::vector<UIWidgetPtr> g_htmlTasks;
extern bool g_htmlTasksPosted;
// A size computed in the current generation is not computed again.
extern int32_t g_htmlLayoutGeneration;
// Sweeps run so far, for the benchmarks.
extern uint64_t g_htmlTaskSweeps;

// Works the queue off in budgets of widgets and sweeps per dispatcher
// event, posting itself again for what is left.
void flushHtmlTasks();
