#include "app/core/threadpool.h"

#include <algorithm>
#include <csignal>

#include <pthread.h>
#include <sched.h>

std::unique_ptr<ThreadPool> g_threadPool = std::make_unique<ThreadPool>(ThreadPool::threadCountFor(std::thread::hardware_concurrency()));

size_t ThreadPool::threadCountFor(unsigned hardwareThreads)
{
    const size_t wanted = hardwareThreads > 0 ? hardwareThreads - 1 : 0;
    return std::clamp<size_t>(wanted, 2, 12);
}

int ThreadPool::usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return CPU_COUNT(&set);
    return static_cast<int>(std::thread::hardware_concurrency());
}

ThreadPool::ThreadPool(size_t threadCount) :
    m_threadCount(std::max<size_t>(threadCount, 1))
{
    m_threads.reserve(m_threadCount + 1);
    // Workers start with every signal blocked: the pool is made before
    // main, and a process signal left to a worker would bypass the thread
    // that main chose to take it (a sigwait, or its handler's thread).
    struct BlockedSignals
    {
        BlockedSignals()
        {
            sigset_t all;
            sigfillset(&all);
            pthread_sigmask(SIG_SETMASK, &all, &previous);
        }
        ~BlockedSignals() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
        sigset_t previous;
    } blocked;
    for (size_t i = 0; i < m_threadCount; ++i)
        m_threads.emplace_back([this, i] { workerLoop(false, static_cast<int>(i)); });
    m_threads.emplace_back([this] { workerLoop(true, -1); });
    m_threads.emplace_back([this] { retireLoop(); });
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_workAvailable.notify_all();
    m_urgentAvailable.notify_all();
    m_retiredAvailable.notify_all();
    for (auto& thread : m_threads)
        thread.join();
}

void ThreadPool::wait()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return idle(); });
}

void ThreadPool::retire(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        m_retired.push_back(std::move(task));
    }
    m_retiredAvailable.notify_one();
}

void ThreadPool::retireLoop()
{
    // Lowering one's own policy needs no privilege; where it is refused the
    // thread runs at normal priority, as the other workers do.
    sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_retiredAvailable.wait(lock, [&] { return !m_retired.empty() || (m_stopping && m_running == 0); });
        if (m_retired.empty())
            return;
        auto task = m_retired.take_front();
        ++m_running;
        lock.unlock();
        try {
            task();
        } catch (...) {
        }
        task = nullptr;
        lock.lock();
        endTask();
    }
}

void ThreadPool::endTask()
{
    --m_running;
    if (idle())
        m_idle.notify_all();
    if (m_stopping && m_running == 0) {
        m_workAvailable.notify_all();
        m_urgentAvailable.notify_all();
        m_retiredAvailable.notify_all();
    }
}

void ThreadPool::push(std::function<void()> task, bool urgent)
{
    {
        std::lock_guard lock(m_mutex);
        (urgent ? m_urgent : m_background).push_back(std::move(task));
    }
    if (urgent)
        m_urgentAvailable.notify_one();
    m_workAvailable.notify_one();
}

namespace {

thread_local int t_workerIndex = -1;

}

int ThreadPool::currentWorkerIndex()
{
    return t_workerIndex;
}

void ThreadPool::workerLoop(bool urgentOnly, int index)
{
    t_workerIndex = index;
    auto& wakeup = urgentOnly ? m_urgentAvailable : m_workAvailable;
    auto hasWork = [&] { return !m_urgent.empty() || (!urgentOnly && !m_background.empty()); };
    std::unique_lock lock(m_mutex);
    for (;;) {
        // While stopping, a running task may still queue more work: leave
        // only when nothing runs and nothing is left for this thread.
        wakeup.wait(lock, [&] { return hasWork() || (m_stopping && m_running == 0); });
        if (!hasWork())
            return;

        auto& lane = !m_urgent.empty() ? m_urgent : m_background;
        auto task = lane.take_front();
        ++m_running;
        // A wake-up may have been taken by a thread that chose the other
        // lane; pass it on while work is left.
        if (!m_urgent.empty() || !m_background.empty())
            m_workAvailable.notify_one();
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
        endTask();
    }
}
