#include "gameclock.h"

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"

namespace qentest {

GameClock::GameClock()
{
    g_dispatcher.init();
    g_textDispatcher.init();
    g_clock.pinForTesting(m_millis * 1000);
    g_clock.update();
}

GameClock::~GameClock()
{
    g_clock.pinForTesting(-1);
    g_clock.update();
}

void GameClock::advance(int64_t ms)
{
    m_millis += ms;
    g_clock.pinForTesting(m_millis * 1000);
    poll();
}

void GameClock::poll()
{
    g_clock.update();
    g_dispatcher.poll();
    g_textDispatcher.poll();
}

} // namespace qentest
