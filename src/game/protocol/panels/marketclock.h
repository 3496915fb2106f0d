#pragma once

#include <cstdint>
#include <functional>

// The wall clock the market's statistics rows are dated by; tests set
// their own.
class MarketClock
{
public:
    using Source = std::function<int64_t()>;

    // Seconds since the epoch; an empty source restores the system clock.
    static void setSource(Source source);
    static int64_t now();
    // The start of yesterday (UTC): one value for every row of a message.
    static uint32_t statisticsTime();
};
