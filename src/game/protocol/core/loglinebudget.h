#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Lets at most a number of log lines through per second of the frame clock;
// when a second dropped some, one line at its end says how many.
class LogLineBudget
{
public:
    // leftOutFormat: the summary line, with one "{}" for the number left out.
    LogLineBudget(int linesPerSecond, std::string leftOutFormat);

    // True when the caller may log its line now; false counts it as left out.
    bool take();
    void setLinesPerSecond(int lines) { m_state->linesPerSecond = lines; }

private:
    struct State
    {
        int linesPerSecond;
        std::string leftOutFormat;
        int64_t windowStart{ 0 };
        bool started{ false };
        int taken{ 0 };
        int64_t leftOut{ 0 };
        bool summaryScheduled{ false };
    };

    static void logLeftOut(State& state);

    // Shared with the scheduled summary, which may run after its owner is gone.
    std::shared_ptr<State> m_state;
};
