#pragma once

#include "ui/declarations.h"

#include <vector>

// Widgets with pending HTML work, queued once each, and whether one flush is
// posted. The HTML layout pass owns what a flush does with them.
extern std::vector<UIWidgetPtr> g_htmlTasks;
extern bool g_htmlTasksPosted;

void flushHtmlTasks();
