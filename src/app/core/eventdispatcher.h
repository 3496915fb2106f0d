#pragma once

#include "app/core/event.h"
#include "app/core/scheduledevent.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A work queue that any thread posts to and one thread polls. Each posting
// thread appends to its own spin-locked queue (thread index modulo the queue
// count); a poll merges the queues and runs plain events, then due scheduled
// events, then deferred events until none are left.
class EventDispatcher
{
public:
    // pollStatsType: the statistics type of a whole poll; runsOwnThreadPostsAtOnce:
    // addEvent from the constructing thread runs the callback at once.
    explicit EventDispatcher(int pollStatsType = 1, bool runsOwnThreadPostsAtOnce = false);
    ~EventDispatcher();

    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    void init();
    // From inside one of this dispatcher's own callbacks, poll and shutdown do nothing.
    void shutdown();
    void poll();

    EventPtr addEvent(std::function<void()> callback);
    EventPtr addEventEx(std::string name, std::function<void()> callback);
    ScheduledEventPtr scheduleEvent(std::function<void()> callback, int delay);
    ScheduledEventPtr scheduleEventEx(std::string name, std::function<void()> callback, int delay);
    ScheduledEventPtr cycleEvent(std::function<void()> callback, int delay);
    ScheduledEventPtr cycleEventEx(std::string name, std::function<void()> callback, int delay);
    // A pending one-shot timer due `delay` ms from now, as cancelling it and
    // scheduling its callback anew would have it, but the same event: no
    // event is made or let go. From the polling thread only, like cancel.
    // False, with nothing done, for any event that has run, was cancelled
    // or cycles.
    bool rescheduleEvent(const ScheduledEventPtr& event, int delay);
    void deferEvent(std::function<void()> callback);
    void deferEventEx(std::string name, std::function<void()> callback);

    bool isDisabled() const { return m_disabled.load(); }

private:
    struct ThreadQueue;
    class QueueLock;

    ThreadQueue* queueOfCaller() const;
    template<typename List, typename Item>
    bool append(ThreadQueue& queue, List ThreadQueue::*list, const Item& item);
    template<typename Name>
    EventPtr postEvent(Name name, std::function<void()> callback);
    template<typename Name>
    ScheduledEventPtr postScheduled(Name name, std::function<void()> callback, int delay, int maxCycles);
    template<typename Name>
    void postDeferred(Name name, std::function<void()> callback);
    // Whether anything was posted since the last call, clearing the mark.
    bool takePosted();
    bool mergeQueues();
    void runEvent(Event& event, bool timed = true);
    void runMergedEvents();
    void runDueScheduledEvents();
    void runDeferredEvents();

    const int m_pollStatsType;
    const bool m_runsOwnThreadPostsAtOnce;
    const uint32_t m_ownerThreadId;
    std::atomic<bool> m_disabled{ false };

    // Published once by init (release) and read by posters (acquire).
    std::unique_ptr<ThreadQueue[]> m_queues;
    std::atomic<size_t> m_queueCount{ 0 };

    // Set by every post after its append, under its queue's lock; a poll
    // takes it before it looks at the queues, so a poll that finds it clear
    // knows every queue empty without a look at each.
    alignas(64) std::atomic<bool> m_posted{ false };

    // Owned by the polling thread.
    alignas(64) bool m_polling{ false };
    std::vector<EventPtr> m_mergedEvents;
    std::vector<Event> m_mergedDeferred;
    std::vector<ScheduledEventPtr> m_mergingScheduled;
    // A binary min-heap on (due time, merge order): equal due times keep
    // their merge order, and a timer due after every pending one is
    // appended without moving any other (most are).
    struct Timer
    {
        int64_t due;
        uint64_t order;
        ScheduledEventPtr event;
    };
    std::vector<Timer> m_timers;
    uint64_t m_timerOrder{ 0 };
    size_t m_timersAfterPrune{ 0 };
    // Into the heap with the next merge order.
    void pushTimer(ScheduledEventPtr event);
    // The event's entry given the next merge order and its due time where
    // it stands; false, with nothing done, when it has none.
    bool moveTimer(ScheduledEvent& event);
    // Restores the heap around the entry at `index`, noting where entries land.
    void siftTimer(size_t index);
    void pruneTimers();
};

extern EventDispatcher g_dispatcher;
extern EventDispatcher g_mainDispatcher;
extern EventDispatcher g_textDispatcher;
