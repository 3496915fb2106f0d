#include "app/core/eventdispatcher.h"

#include "app/core/clock.h"
#include "app/core/logger.h"
#include "app/core/recyclingallocator.h"
#include "app/core/stats.h"
#include "app/core/statsscope.h"
#include "app/core/threadpool.h"
#include "app/stdext/spinlock.h"
#include "app/stdext/thread.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <utility>


EventDispatcher g_dispatcher(1, false);
EventDispatcher g_mainDispatcher(2, true);
EventDispatcher g_textDispatcher(2, false);

namespace {

constexpr size_t ReservedEvents = 2000;
constexpr int EventStatsType = 3;


// Marks the dispatcher as running callbacks while it lives.
class PollingScope
{
public:
    explicit PollingScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~PollingScope() { m_flag = false; }
    PollingScope(const PollingScope&) = delete;
    PollingScope& operator=(const PollingScope&) = delete;

private:
    bool& m_flag;
};

// Appends `from` to `to`, swapping first when `to` is the shorter list so
// that the longer one is not copied; only the order within each list holds.
template<typename T>
void moveInto(std::vector<T>& to, std::vector<T>& from)
{
    if (from.empty())
        return;
    if (to.size() < from.size())
        to.swap(from);
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    from.clear();
}

// An event and its reference count in one recycled block. The pointer handed
// out shares the block's count and links no weak self-reference to the
// event: that link costs four atomic operations per event (one to make it,
// three more when the last owner goes), about a quarter of the time of a
// post and its run. Dispatcher events are therefore held through the
// pointers handed out, never re-obtained with shared_from_this.
template<typename E>
struct EventBlock
{
    template<typename... Args>
    explicit EventBlock(Args&&... args) : event(std::forward<Args>(args)...)
    {}

    E event;
};

template<typename E, typename... Args>
std::shared_ptr<E> makeEvent(Args&&... args)
{
    auto block = std::allocate_shared<EventBlock<E>>(recycling::Allocator<EventBlock<E>>(), std::forward<Args>(args)...);
    E* event = &block->event;
    return std::shared_ptr<E>(std::move(block), event);
}

}

struct alignas(64) EventDispatcher::ThreadQueue
{
    alignas(64) std::atomic<uint8_t> lock{ 0 };
    // Items in the lists, written under the lock: a poll passes an empty
    // queue without taking it.
    std::atomic<uint32_t> pending{ 0 };
    alignas(64) std::vector<EventPtr> events;
    std::vector<Event> deferredEvents;
    std::vector<ScheduledEventPtr> scheduledEvents;
};

class EventDispatcher::QueueLock
{
public:
    explicit QueueLock(ThreadQueue& queue) : m_flag(queue.lock)
    {
        int spins = 0;
        while (m_flag.exchange(1, std::memory_order_acquire) != 0) {
            while (m_flag.load(std::memory_order_relaxed) != 0) {
                // Give the holder a chance when it was preempted.
                if (++spins < 64)
                    stdext::cpu_relax();
                else
                    std::this_thread::yield();
            }
        }
    }
    ~QueueLock() { m_flag.store(0, std::memory_order_release); }

    QueueLock(const QueueLock&) = delete;
    QueueLock& operator=(const QueueLock&) = delete;

private:
    std::atomic<uint8_t>& m_flag;
};

EventDispatcher::EventDispatcher(int pollStatsType, bool runsOwnThreadPostsAtOnce) :
    m_pollStatsType(pollStatsType),
    m_runsOwnThreadPostsAtOnce(runsOwnThreadPostsAtOnce),
    m_ownerThreadId(stdext::get_thread_id())
{}

EventDispatcher::~EventDispatcher() = default;

void EventDispatcher::init()
{
    if (m_queueCount.load(std::memory_order_acquire) != 0)
        return;
    const size_t count = g_threadPool ? std::max<size_t>(g_threadPool->getThreadCount(), 1) : 1;
    m_queues = std::make_unique<ThreadQueue[]>(count);
    for (size_t i = 0; i < count; ++i) {
        m_queues[i].events.reserve(ReservedEvents);
        m_queues[i].scheduledEvents.reserve(ReservedEvents);
    }
    m_mergedEvents.reserve(ReservedEvents);
    m_mergingScheduled.reserve(ReservedEvents);
    m_queueCount.store(count, std::memory_order_release);
}

EventDispatcher::ThreadQueue* EventDispatcher::queueOfCaller() const
{
    const size_t count = m_queueCount.load(std::memory_order_acquire);
    if (count == 0)
        return nullptr;
    return &m_queues[stdext::get_thread_id() % count];
}

template<typename List, typename Item>
bool EventDispatcher::append(ThreadQueue& queue, List ThreadQueue::*list, const Item& item)
{
    QueueLock lock(queue);
    // Checked under the lock: shutdown sets the flag and then empties every
    // queue under its lock, so nothing can slip in behind it.
    if (m_disabled.load())
        return false;
    (queue.*list).push_back(item);
    queue.pending.store(queue.pending.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    m_posted.store(true, std::memory_order_release);
    return true;
}

EventPtr EventDispatcher::addEvent(std::function<void()> callback)
{
    return postEvent(Event::DefaultName::Event, std::move(callback));
}

EventPtr EventDispatcher::addEventEx(std::string name, std::function<void()> callback)
{
    return postEvent(std::move(name), std::move(callback));
}

template<typename Name>
EventPtr EventDispatcher::postEvent(Name name, std::function<void()> callback)
{
    if (m_disabled.load())
        return makeEvent<Event>(Event::DefaultName::Event, nullptr);

    if (m_runsOwnThreadPostsAtOnce && stdext::get_thread_id() == m_ownerThreadId) {
        if (!callback)
            throw std::bad_function_call();
        Event event(std::move(name), std::move(callback));
        runEvent(event, false);
        return makeEvent<Event>(Event::DefaultName::Event, nullptr);
    }

    ThreadQueue* queue = queueOfCaller();
    if (!queue)
        return makeEvent<Event>(std::move(name), nullptr);

    // Built before the lock so that it is held only for the append.
    auto event = makeEvent<Event>(std::move(name), std::move(callback));
    if (!append(*queue, &ThreadQueue::events, event)) {
        event->releaseCallback();
        return makeEvent<Event>(Event::DefaultName::Event, nullptr);
    }
    return event;
}

ScheduledEventPtr EventDispatcher::scheduleEvent(std::function<void()> callback, int delay)
{
    return postScheduled(Event::DefaultName::ScheduledEvent, std::move(callback), delay, 1);
}

ScheduledEventPtr EventDispatcher::scheduleEventEx(std::string name, std::function<void()> callback, int delay)
{
    return postScheduled(std::move(name), std::move(callback), delay, 1);
}

ScheduledEventPtr EventDispatcher::cycleEvent(std::function<void()> callback, int delay)
{
    return postScheduled(Event::DefaultName::CycleEvent, std::move(callback), delay, 0);
}

ScheduledEventPtr EventDispatcher::cycleEventEx(std::string name, std::function<void()> callback, int delay)
{
    return postScheduled(std::move(name), std::move(callback), delay, 0);
}

template<typename Name>
ScheduledEventPtr EventDispatcher::postScheduled(Name name, std::function<void()> callback, int delay, int maxCycles)
{
    ThreadQueue* queue = m_disabled.load() ? nullptr : queueOfCaller();
    if (!queue)
        return makeEvent<ScheduledEvent>(std::move(name), nullptr, delay, maxCycles);

    auto event = makeEvent<ScheduledEvent>(std::move(name), std::move(callback), delay, maxCycles);
    if (!append(*queue, &ThreadQueue::scheduledEvents, event))
        event->releaseCallback();
    return event;
}

bool EventDispatcher::rescheduleEvent(const ScheduledEventPtr& event, int delay)
{
    if (!event || event->isCanceled() || event->isExecuted() || !event->hasCallback() || event->maxCycles() != 1 ||
        event->cyclesExecuted() != 0)
        return false;
    if (m_disabled.load() || m_queueCount.load(std::memory_order_acquire) == 0)
        return false;
    // Outside a poll with nothing posted since the last merge, the next
    // merge would give it the next order before anything else: it takes
    // that order and its heap entry now, without a round through the queue.
    if (!m_polling && !m_posted.load(std::memory_order_acquire)) {
        event->m_ticks = g_clock.millis() + delay;
        event->m_delay = delay;
        if (!moveTimer(*event))
            pushTimer(event);
        return true;
    }
    // Queued again like a new post, so it merges where a new one would; the
    // entry it had, if any, is stale from now on.
    if (!append(*queueOfCaller(), &ThreadQueue::scheduledEvents, event))
        return false;
    event->m_ticks = g_clock.millis() + delay;
    event->m_delay = delay;
    event->m_mergeOrder = ScheduledEvent::Unmerged;
    return true;
}

void EventDispatcher::deferEvent(std::function<void()> callback)
{
    postDeferred(Event::DefaultName::DeferEvent, std::move(callback));
}

void EventDispatcher::deferEventEx(std::string name, std::function<void()> callback)
{
    postDeferred(std::move(name), std::move(callback));
}

template<typename Name>
void EventDispatcher::postDeferred(Name name, std::function<void()> callback)
{
    ThreadQueue* queue = m_disabled.load() ? nullptr : queueOfCaller();
    if (!queue)
        return;
    QueueLock lock(*queue);
    if (!m_disabled.load()) {
        queue->deferredEvents.emplace_back(std::move(name), std::move(callback));
        queue->pending.store(queue->pending.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        m_posted.store(true, std::memory_order_release);
    }
}

namespace {

// The later of two timers sits lower in the heap.
struct LaterTimer
{
    template<typename T>
    bool operator()(const T& a, const T& b) const
    {
        return a.due != b.due ? a.due > b.due : a.order > b.order;
    }
};

template<typename T>
bool runsBefore(const T& a, const T& b)
{
    return a.due != b.due ? a.due < b.due : a.order < b.order;
}

}

bool EventDispatcher::takePosted()
{
    // Read before it is taken: most polls of a quiet dispatcher find it
    // clear, and a read costs no locked step. A post it misses lands in
    // the next poll.
    return m_posted.load(std::memory_order_acquire) && m_posted.exchange(false, std::memory_order_acq_rel);
}

bool EventDispatcher::mergeQueues()
{
    // Nothing posted since the last look: every queue is empty.
    if (!takePosted())
        return !m_mergedEvents.empty();
    const size_t count = m_queueCount.load(std::memory_order_acquire);
    bool deferredLeft = false;
    for (size_t i = 0; i < count; ++i) {
        ThreadQueue& queue = m_queues[i];
        // A post racing with this read lands in the next poll: it sets the
        // flag again after its append.
        if (queue.pending.load(std::memory_order_relaxed) == 0)
            continue;
        {
            QueueLock lock(queue);
            moveInto(m_mergedEvents, queue.events);
            m_mergingScheduled.swap(queue.scheduledEvents);
            queue.pending.store(static_cast<uint32_t>(queue.deferredEvents.size()), std::memory_order_relaxed);
            deferredLeft |= !queue.deferredEvents.empty();
        }
        if (m_mergingScheduled.empty())
            continue;
        for (auto& event : m_mergingScheduled)
            if (!moveTimer(*event))
                pushTimer(std::move(event));
        m_mergingScheduled.clear();
    }
    // The deferred events wait for their step of the poll.
    if (deferredLeft)
        m_posted.store(true, std::memory_order_release);
    return !m_mergedEvents.empty();
}

void EventDispatcher::pushTimer(ScheduledEventPtr event)
{
    const uint64_t order = m_timerOrder++;
    event->m_mergeOrder = order;
    const int64_t due = event->dueTicks();
    m_timers.push_back({ due, order, std::move(event) });
    siftTimer(m_timers.size() - 1);
    pruneTimers();
}

// A moved timer keeps its one entry: none is left behind to pass over,
// and no reference is taken for a new one.
bool EventDispatcher::moveTimer(ScheduledEvent& event)
{
    const size_t at = event.m_heapIndex;
    if (at >= m_timers.size() || m_timers[at].event.get() != &event)
        return false;
    const uint64_t order = m_timerOrder++;
    event.m_mergeOrder = order;
    m_timers[at].due = event.dueTicks();
    m_timers[at].order = order;
    siftTimer(at);
    return true;
}

void EventDispatcher::siftTimer(size_t index)
{
    Timer moving = std::move(m_timers[index]);
    const auto place = [this](size_t at, Timer&& timer) {
        m_timers[at] = std::move(timer);
        m_timers[at].event->m_heapIndex = at;
    };
    // Up while it runs before its parent, else down while a child runs before it.
    while (index > 0) {
        const size_t parent = (index - 1) / 2;
        if (!runsBefore(moving, m_timers[parent]))
            break;
        place(index, std::move(m_timers[parent]));
        index = parent;
    }
    const size_t size = m_timers.size();
    for (;;) {
        size_t child = 2 * index + 1;
        if (child >= size)
            break;
        if (child + 1 < size && runsBefore(m_timers[child + 1], m_timers[child]))
            ++child;
        if (!runsBefore(m_timers[child], moving))
            break;
        place(index, std::move(m_timers[child]));
        index = child;
    }
    place(index, std::move(moving));
}

// A walker moves its pending step on every move: without this the entries
// it leaves behind, and cancelled timers, would wait out their delay in the
// heap, holding their memory. Only stale entries and cancelled timers
// nobody else holds go, so no one can tell; each pass waits for the heap to
// double, so its cost is spread.
void EventDispatcher::pruneTimers()
{
    constexpr size_t FewTimers = 256;
    if (m_timers.size() < std::max(FewTimers, m_timersAfterPrune * 2))
        return;
    std::erase_if(m_timers, [](const Timer& timer) {
        return timer.order != timer.event->m_mergeOrder || (timer.event->isCanceled() && timer.event.use_count() == 1);
    });
    // Due time and merge order are unique keys: the run order is unchanged.
    std::make_heap(m_timers.begin(), m_timers.end(), LaterTimer());
    for (size_t i = 0; i < m_timers.size(); ++i)
        m_timers[i].event->m_heapIndex = i;
    m_timersAfterPrune = m_timers.size();
}

void EventDispatcher::runEvent(Event& event, bool timed)
{
    try {
        // Paused statistics (the default) skip the scope altogether.
        if (timed && !g_stats.isPaused()) {
            StatsScope scope(EventStatsType, event.getName());
            event.execute();
        } else {
            event.execute();
        }
    } catch (const std::exception& e) {
        g_logger.error(stdext::format("Exception in event '{}': {}", event.getName(), e.what()));
    } catch (...) {
        g_logger.error(stdext::format("Unknown exception in event '{}'", event.getName()));
    }
}

void EventDispatcher::poll()
{
    // A callback polling its own dispatcher would pull the lists from under
    // the running poll; that inner poll does nothing.
    if (m_polling || m_queueCount.load(std::memory_order_acquire) == 0)
        return;
    // Nothing posted, merged or due: a frame's poll of a quiet dispatcher
    // looks no further. Timed statistics see every poll.
    if (!m_posted.load(std::memory_order_acquire) && m_mergedEvents.empty() &&
        (m_timers.empty() || m_timers.front().due > g_clock.millis()) && g_stats.isPaused())
        return;
    const PollingScope polling(m_polling);
    StatsScope scope(m_pollStatsType, "PollDispatcher");

    mergeQueues();
    runMergedEvents();

    runDueScheduledEvents();
    runDeferredEvents();
}

void EventDispatcher::runMergedEvents()
{
    // Each event is let go right after its run, while its memory is still
    // in cache, rather than in a second pass over the whole list.
    for (auto& slot : m_mergedEvents) {
        const EventPtr event = std::move(slot);
        runEvent(*event);
    }
    m_mergedEvents.clear();
}

void EventDispatcher::runDueScheduledEvents()
{
    const int64_t now = g_clock.millis();
    ThreadQueue* ownQueue = nullptr;
    while (!m_timers.empty() && m_timers.front().due <= now) {
        ScheduledEventPtr event = std::move(m_timers.front().event);
        const bool stale = m_timers.front().order != event->m_mergeOrder;
        if (event->m_heapIndex == 0)
            event->m_heapIndex = ScheduledEvent::NoHeapEntry;
        if (m_timers.size() > 1) {
            m_timers.front() = std::move(m_timers.back());
            m_timers.pop_back();
            siftTimer(0);
        } else {
            m_timers.pop_back();
        }
        if (stale)
            continue;
        runEvent(*event);
        if (event->nextCycle()) {
            // Re-armed into the next poll, so a cycle never runs twice in one.
            if (!ownQueue)
                ownQueue = queueOfCaller();
            QueueLock lock(*ownQueue);
            ownQueue->scheduledEvents.push_back(std::move(event));
            ownQueue->pending.store(ownQueue->pending.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            m_posted.store(true, std::memory_order_release);
        }
    }
}

void EventDispatcher::runDeferredEvents()
{
    const size_t count = m_queueCount.load(std::memory_order_acquire);
    for (;;) {
        if (!takePosted())
            return;
        bool othersLeft = false;
        for (size_t i = 0; i < count; ++i) {
            ThreadQueue& queue = m_queues[i];
            if (queue.pending.load(std::memory_order_relaxed) == 0)
                continue;
            QueueLock lock(queue);
            moveInto(m_mergedDeferred, queue.deferredEvents);
            const size_t left = queue.events.size() + queue.scheduledEvents.size();
            queue.pending.store(static_cast<uint32_t>(left), std::memory_order_relaxed);
            othersLeft |= left != 0;
        }
        // Plain and scheduled events posted meanwhile wait for the next poll.
        if (othersLeft)
            m_posted.store(true, std::memory_order_release);
        if (m_mergedDeferred.empty())
            return;
        for (auto& event : m_mergedDeferred)
            runEvent(event);
        m_mergedDeferred.clear();
    }
}

void EventDispatcher::shutdown()
{
    if (m_disabled.load() || m_polling)
        return;
    const size_t count = m_queueCount.load(std::memory_order_acquire);
    if (count != 0) {
        // Its callbacks count as a poll's: a poll or shutdown from one of
        // them would pull the list being run from under this loop.
        const PollingScope polling(m_polling);
        while (mergeQueues())
            runMergedEvents();
    }

    m_disabled.store(true);
    for (auto& timer : m_timers) {
        timer.event->releaseCallback();
        timer.event->m_heapIndex = ScheduledEvent::NoHeapEntry;
    }
    m_timers.clear();
    m_timersAfterPrune = 0;
    m_mergedDeferred.clear();
    for (size_t i = 0; i < count; ++i) {
        std::vector<EventPtr> events;
        std::vector<Event> deferred;
        std::vector<ScheduledEventPtr> scheduled;
        {
            QueueLock lock(m_queues[i]);
            events.swap(m_queues[i].events);
            deferred.swap(m_queues[i].deferredEvents);
            scheduled.swap(m_queues[i].scheduledEvents);
            m_queues[i].pending.store(0, std::memory_order_relaxed);
        }
        // Released outside the lock: the callbacks' captures may post.
        for (auto& event : events)
            event->releaseCallback();
        for (auto& event : scheduled)
            event->releaseCallback();
    }
}
