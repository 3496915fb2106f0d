#pragma once

#include "updater/updater.h"

#include <functional>
#include <memory>

namespace qen::updater {

struct WindowUiOptions
{
    int readyTimeoutMs{ 5000 };
    // Runs on the window thread once the window exists, before it is shown.
    std::function<void()> beforeShow;
};

// The progress window on its own thread, or the do-nothing stand-in when no
// window comes up within the wait; `shown` tells which.
std::unique_ptr<IUpdaterUi> makeUpdaterUi(bool& shown, const WindowUiOptions& options = {});

} // namespace qen::updater
