#include "game/protocol/panels/marketclock.h"

#include <chrono>

namespace {

MarketClock::Source& source()
{
    static MarketClock::Source clock;
    return clock;
}

} // namespace

void MarketClock::setSource(Source clock)
{
    source() = std::move(clock);
}

int64_t MarketClock::now()
{
    if (source())
        return source()();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

uint32_t MarketClock::statisticsTime()
{
    constexpr int64_t Day = 86400;
    return static_cast<uint32_t>(now() / Day * Day - Day);
}
