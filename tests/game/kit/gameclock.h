#pragma once

#include <cstdint>

namespace qentest {

// Pins g_clock for the test's lifetime and moves it only when told; each
// step polls g_dispatcher and g_textDispatcher, so posted and scheduled
// tasks run only after advance.
class GameClock
{
public:
    static constexpr int64_t StartMillis = 1'000'000;

    GameClock();
    ~GameClock();
    GameClock(const GameClock&) = delete;
    GameClock& operator=(const GameClock&) = delete;

    int64_t millis() const { return m_millis; }
    void advance(int64_t ms);
    // Runs what is due now without moving the clock.
    void poll();

private:
    int64_t m_millis{ StartMillis };
};

} // namespace qentest
