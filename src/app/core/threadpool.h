#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

// The process-wide worker pool.
//
// Two lanes: background work (the processing loop itself, path searches,
// texture building, logins, ...) and urgent work, the tasks that the
// processing loop submits and then waits on (parallel draw steps). Every
// worker takes urgent tasks first, and one extra thread runs nothing but
// urgent tasks. So an urgent task never waits behind a long background job,
// and with the minimum of two workers - one of them held by the processing
// loop for the whole run, the other busy with a long job - the draw steps
// still run. Urgent tasks must not themselves wait on other pool tasks.
// The extra thread is not part of getThreadCount(), which sizes per-thread
// structures (dispatcher queues, per-worker caches).
class ThreadPool
{
public:
    explicit ThreadPool(size_t threadCount);
    ~ThreadPool(); // runs what is still queued, then joins

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // N - 1 workers for N hardware threads, clamped to 2..12.
    static size_t threadCountFor(unsigned hardwareThreads);

    size_t getThreadCount() const { return m_threadCount; }
    // 0 to getThreadCount() - 1 on a worker of a pool, -1 on any other
    // thread (the urgent-only thread included), for per-worker structures.
    static int currentWorkerIndex();

    template<typename F>
    auto submit(F&& task) { return enqueue(std::forward<F>(task), false); }
    template<typename F>
    auto submitUrgent(F&& task) { return enqueue(std::forward<F>(task), true); }

    // Runs the task without a future; whatever it throws is discarded.
    template<typename F>
    void detach(F&& task)
    {
        auto owned = std::make_shared<std::decay_t<F>>(std::forward<F>(task));
        push([owned] {
            try {
                (*owned)();
            } catch (...) {
            }
        }, false);
    }

    // Blocks until nothing is queued or running; never call it from a task.
    void wait();

private:
    template<typename F>
    auto enqueue(F&& task, bool urgent)
    {
        using Result = std::invoke_result_t<std::decay_t<F>>;
        auto packaged = std::make_shared<std::packaged_task<Result()>>(std::forward<F>(task));
        auto future = packaged->get_future();
        push([packaged] { (*packaged)(); }, urgent);
        return future;
    }

    void push(std::function<void()> task, bool urgent);
    void workerLoop(bool urgentOnly, int index);

    const size_t m_threadCount;
    std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    std::condition_variable m_urgentAvailable;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_urgent;
    std::deque<std::function<void()>> m_background;
    size_t m_running{ 0 };
    bool m_stopping{ false };
    std::vector<std::thread> m_threads;
};

// Created during static initialisation; Application::terminate resets it.
extern std::unique_ptr<ThreadPool> g_threadPool;
