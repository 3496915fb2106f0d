#pragma once

#include "app/core/taskqueue.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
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
    // The cores the scheduler may give this process, which a taskset or a
    // container may hold below the machine's.
    static int usableCores();

    size_t getThreadCount() const { return m_threadCount; }
    // 0 to getThreadCount() - 1 on a worker of a pool, -1 on any other
    // thread (the urgent-only thread included), for per-worker structures.
    static int currentWorkerIndex();

    template<typename F>
    auto submit(F&& task) { return enqueue(std::forward<F>(task), false); }
    template<typename F>
    auto submitUrgent(F&& task) { return enqueue(std::forward<F>(task), true); }

    // Runs body(0) ... body(count - 1) as urgent tasks, body(0) on the
    // calling thread, and returns when all have ended, rethrowing the first
    // exception. Nothing is allocated once the urgent lane has held such a
    // burst, so a per-frame step can use it. Never call it from a task.
    template<typename F>
    void runUrgent(size_t count, F&& body)
    {
        if (count == 0)
            return;
        Batch batch;
        batch.call = [](void* context, size_t index) { (*static_cast<std::remove_reference_t<F>*>(context))(index); };
        batch.context = &body;
        batch.left = count;
        for (size_t i = 1; i < count; ++i)
            push([&batch, i] { batch.run(i); }, true);
        batch.run(0);
        std::unique_lock lock(batch.mutex);
        batch.done.wait(lock, [&] { return batch.left == 0; });
        if (batch.error)
            std::rethrow_exception(batch.error);
    }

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

    // Runs the task on the pool's thread of idle priority, which the
    // scheduler gives only a core that nothing else wants: for clean-up
    // nobody waits on, such as freeing what a reload replaced, which on a
    // single core would otherwise take it from the thread that goes on.
    // Whatever the task throws is discarded.
    void retire(std::function<void()> task);

    // Blocks until nothing is queued or running; never call it from a task.
    void wait();

private:
    // One runUrgent call, on its caller's stack; its tasks hold only its
    // address and an index, which std::function keeps without allocating.
    struct Batch
    {
        void (*call)(void*, size_t){ nullptr };
        void* context{ nullptr };
        std::mutex mutex;
        std::condition_variable done;
        size_t left{ 0 };
        std::exception_ptr error;

        void run(size_t index)
        {
            std::exception_ptr failure;
            try {
                call(context, index);
            } catch (...) {
                failure = std::current_exception();
            }
            // The caller may leave as soon as it sees 0: notify under the
            // lock so it cannot return before this thread is done with it.
            std::lock_guard lock(mutex);
            if (failure && !error)
                error = failure;
            if (--left == 0)
                done.notify_all();
        }
    };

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
    void retireLoop();
    // With the lock held, once a task has run.
    void endTask();
    bool idle() const { return m_running == 0 && m_urgent.empty() && m_background.empty() && m_retired.empty(); }

    const size_t m_threadCount;
    std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    std::condition_variable m_urgentAvailable;
    std::condition_variable m_idle;
    TaskQueue m_urgent;
    TaskQueue m_background;
    std::condition_variable m_retiredAvailable;
    TaskQueue m_retired;
    size_t m_running{ 0 };
    bool m_stopping{ false };
    std::vector<std::thread> m_threads;
};

// Created during static initialisation; Application::terminate resets it.
extern std::unique_ptr<ThreadPool> g_threadPool;
