#pragma once

#include "net/http/httprequest.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>

#include <atomic>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qen::net {

// The scripts' HTTP transport: one io_context on a thread of its own that
// starts queued requests in queue order, a few at a time so that one slow
// request holds up none behind it, over plain TCP or TLS. Web sockets
// share its context and its TLS set-up.
class HttpTransport
{
public:
    using Completion = std::function<void(HttpResponsePtr)>;

    // Requests under way at once; the rest wait in the queue.
    static constexpr size_t MaxRunning = 6;

    // Trust is the system store; extraCaPem adds certificates beside it.
    explicit HttpTransport(const std::string& extraCaPem = {}, uint64_t maxBody = DefaultMaxBody);
    ~HttpTransport();

    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // False once stopped; otherwise the completion runs once on the
    // transport's thread.
    bool enqueue(HttpRequestArgsPtr args, Completion done);

    // Abandons every request, waits up to a second for web sockets to close
    // and joins the thread. A second call does nothing.
    void stop();
    bool isStopped() const { return m_stopped.load(); }

    boost::asio::io_context& context() { return m_context; }
    boost::asio::ssl::context& tls() { return m_tls; }

    // Sessions on the context count themselves so that stop can wait for them.
    void retain() { m_active.fetch_add(1); }
    void release() { m_active.fetch_sub(1); }

    bool onTransportThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    struct Job
    {
        HttpRequestArgsPtr args;
        Completion done;
    };

    void startQueued();
    void run(Job job);
    void pollShutdown(std::chrono::steady_clock::time_point deadline);

    boost::asio::io_context m_context;
    boost::asio::ssl::context m_tls;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> m_work;
    std::thread m_thread;
    std::atomic<bool> m_stopped{ false };
    std::atomic<int> m_active{ 0 };
    const uint64_t m_maxBody;

    // Touched only on the transport's thread.
    std::deque<Job> m_queue;
    std::vector<HttpRequestArgsPtr> m_running;
};

}
