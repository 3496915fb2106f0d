#pragma once

#include "net/http/httperror.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qen::net {

// Watches one exchange from its own thread: when the cancel flag is set or
// the deadline passes it records why and runs the abort action, which
// closes the sockets so that the pending operation fails at once.
class Watchdog : public std::enable_shared_from_this<Watchdog>
{
public:
    using Clock = std::chrono::steady_clock;

    Watchdog(const boost::asio::any_io_executor& executor, const std::atomic<bool>* cancel);

    void setAbort(std::function<void()> abort) { m_abort = std::move(abort); }
    void setDeadline(Clock::time_point deadline, HttpError reason);
    void clearDeadline() { m_deadline.reset(); }
    void start();
    // Ends the watch; the abort action is never run afterwards.
    void finish();
    // Runs the abort action now with this reason.
    void trip(HttpError reason);

    HttpError reason() const { return m_reason; }

    // Finishes the watch when the exchange that owns it ends.
    struct Guard
    {
        Watchdog& watch;
        ~Guard() { watch.finish(); }
    };

private:
    void tick();

    boost::asio::steady_timer m_timer;
    const std::atomic<bool>* m_cancel;
    std::function<void()> m_abort;
    std::optional<Clock::time_point> m_deadline;
    HttpError m_deadlineReason{ HttpError::None };
    HttpError m_reason{ HttpError::None };
    bool m_finished{ false };
};

}
