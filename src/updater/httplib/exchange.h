#pragma once

#include <functional>
#include <memory>

namespace qen::updater {

// Runs one blocking exchange on a thread of its own, so that the thread that
// asked for it stays free to notice a cancel while the peer keeps silent.
// The exchange's callbacks are carried over to the asking thread and run
// there one at a time; a stop shuts the exchange's socket down at once.
class WorkerExchange
{
public:
    enum class End
    {
        Done,       // the body returned by itself
        Stopped,    // stopped; the body has returned
        Abandoned,  // stopped; the body still runs on and must not be waited for
    };

    // What the body sees of the exchange, from its own thread.
    class Channel
    {
    public:
        virtual ~Channel() = default;
        // Runs the callback on the asking thread; false without running it
        // once the exchange is stopped.
        virtual bool call(const std::function<bool()>& callback) = 0;
        // A socket the exchange opened: shut down on a stop (at once when
        // the stop came first). The descriptor is duplicated, never closed.
        virtual void watchSocket(int socket) = 0;
    };

    // The body runs on the worker thread and may outlive the caller's frame
    // when abandoned: it owns what it uses and reaches the caller only
    // through Channel::call.
    using Body = std::function<void(Channel&)>;

    // Runs the body, carrying its calls over, and asks `stopRequested` every
    // `pollMs` while nothing arrives; a true answer stops the exchange and
    // waits up to `joinMs` for the body to return.
    static End run(Body body, const std::function<bool()>& stopRequested, int pollMs, int joinMs);
};

} // namespace qen::updater
