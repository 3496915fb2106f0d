#include "updater/httplib/exchange.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qen::updater {

namespace {

// Shared by the asking thread and the worker; the worker's copy keeps it
// alive after an abandoned exchange.
class State final : public WorkerExchange::Channel
{
public:
    ~State() override
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }

    bool call(const std::function<bool()>& callback) override
    {
        std::unique_lock lock(m_mutex);
        if (m_stopped)
            return false;
        m_pending = &callback;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_pending == nullptr || m_stopped; });
        // A stop while the callback waited to run: it never ran.
        if (m_pending) {
            m_pending = nullptr;
            return false;
        }
        return m_answer;
    }

    void watchSocket(int socket) override
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped) {
            ::shutdown(socket, SHUT_RDWR);
            return;
        }
        // A duplicate stays ours: the exchange may close and its number be
        // reused by another open before the stop comes.
        const int own = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
        if (own < 0)
            return;
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = own;
    }

    WorkerExchange::End run(const std::function<bool()>& stopRequested, int pollMs, int joinMs)
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait_for(lock, std::chrono::milliseconds(pollMs), [this] { return m_pending || m_finished; });
            if (m_pending) {
                const std::function<bool()>* callback = m_pending;
                lock.unlock();
                const bool answer = (*callback)();
                lock.lock();
                m_answer = answer;
                m_pending = nullptr;
                m_changed.notify_all();
                continue;
            }
            if (m_finished)
                return WorkerExchange::End::Done;
            lock.unlock();
            const bool stop = stopRequested && stopRequested();
            lock.lock();
            if (stop)
                break;
        }
        m_stopped = true;
        if (m_socket >= 0)
            ::shutdown(m_socket, SHUT_RDWR);
        m_changed.notify_all();
        const bool returned = m_changed.wait_for(lock, std::chrono::milliseconds(joinMs), [this] { return m_finished; });
        return returned ? WorkerExchange::End::Stopped : WorkerExchange::End::Abandoned;
    }

    void finish()
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const std::function<bool()>* m_pending{ nullptr };
    bool m_answer{ false };
    bool m_stopped{ false };
    bool m_finished{ false };
    int m_socket{ -1 };
};

} // namespace

WorkerExchange::End WorkerExchange::run(Body body, const std::function<bool()>& stopRequested, int pollMs, int joinMs)
{
    const auto state = std::make_shared<State>();
    std::thread worker([state, body = std::move(body)] {
        // A write on a socket that a stop shut down raises SIGPIPE in the
        // writing thread: blocked here, it goes with the thread instead of
        // ending the process.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        try {
            body(*state);
        } catch (...) {
            // The caller sees an exchange that ended without an answer.
        }
        state->finish();
    });
    const End end = state->run(stopRequested, pollMs, joinMs);
    if (end == End::Abandoned)
        worker.detach();
    else
        worker.join();
    return end;
}

} // namespace qen::updater
