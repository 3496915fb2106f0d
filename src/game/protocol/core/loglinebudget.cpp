#include "game/protocol/core/loglinebudget.h"

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/stdext/format.h"

#include <algorithm>

namespace {

constexpr int64_t WindowMillis = 1000;

}

LogLineBudget::LogLineBudget(int linesPerSecond, std::string leftOutFormat) :
    m_state(std::make_shared<State>(State{ linesPerSecond, std::move(leftOutFormat) }))
{
}

bool LogLineBudget::take()
{
    State& state = *m_state;
    const int64_t now = g_clock.millis();
    if (!state.started || now - state.windowStart >= WindowMillis) {
        logLeftOut(state);
        state.started = true;
        state.windowStart = now;
        state.taken = 0;
    }
    if (state.taken < state.linesPerSecond) {
        ++state.taken;
        return true;
    }
    ++state.leftOut;
    if (!state.summaryScheduled) {
        state.summaryScheduled = true;
        const int delay = static_cast<int>(std::max<int64_t>(0, state.windowStart + WindowMillis - now));
        g_dispatcher.scheduleEvent([shared = m_state] { logLeftOut(*shared); }, delay);
    }
    return false;
}

void LogLineBudget::logLeftOut(State& state)
{
    state.summaryScheduled = false;
    if (state.leftOut == 0)
        return;
    const int64_t leftOut = state.leftOut;
    state.leftOut = 0;
    g_logger.log(Fw::LogError, stdext::format(state.leftOutFormat, leftOut));
}
