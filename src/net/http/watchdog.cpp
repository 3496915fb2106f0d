#include "net/http/watchdog.h"

namespace qen::net {

namespace {

// How quickly a cancel flag is noticed.
constexpr std::chrono::milliseconds TickInterval{ 10 };

}

Watchdog::Watchdog(const boost::asio::any_io_executor& executor, const std::atomic<bool>* cancel) :
    m_timer(executor), m_cancel(cancel)
{
}

void Watchdog::setDeadline(Clock::time_point deadline, HttpError reason)
{
    m_deadline = deadline;
    m_deadlineReason = reason;
}

void Watchdog::start()
{
    tick();
}

void Watchdog::finish()
{
    m_finished = true;
    m_abort = nullptr;
    m_timer.cancel();
}

void Watchdog::trip(HttpError reason)
{
    if (m_finished || m_reason != HttpError::None)
        return;
    m_reason = reason;
    if (m_abort)
        m_abort();
}

void Watchdog::tick()
{
    m_timer.expires_after(TickInterval);
    m_timer.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
        if (ec || self->m_finished || self->m_reason != HttpError::None)
            return;
        if (self->m_cancel && self->m_cancel->load()) {
            self->trip(HttpError::Canceled);
            return;
        }
        if (self->m_deadline && Clock::now() >= *self->m_deadline) {
            self->trip(self->m_deadlineReason);
            return;
        }
        self->tick();
    });
}

}
