#include "app/stdext/sharedslot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

class Tracked
{
public:
    explicit Tracked(std::atomic<bool>& gone) : m_gone(gone) {}
    ~Tracked() { m_gone.store(true); }
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;

private:
    std::atomic<bool>& m_gone;
};

// A draw uses the value without a reference of its own: a store that
// replaces it meanwhile must wait, and the old value go only after.
TEST(SharedSlotConcurrency, ValueInUseOutlivesTheStoreThatReplacesIt)
{
    std::atomic<bool> gone{ false };
    stdext::shared_slot<Tracked> slot;
    slot.store(std::make_shared<Tracked>(gone));

    std::atomic<bool> inUse{ false };
    std::atomic<bool> stored{ false };
    std::thread user([&] {
        slot.use([&](Tracked* value) {
            EXPECT_NE(value, nullptr);
            inUse.store(true);
            for (int i = 0; i < 2000; ++i)
                std::this_thread::yield();
            EXPECT_FALSE(stored.load());
            EXPECT_FALSE(gone.load());
        });
    });
    while (!inUse.load())
        std::this_thread::yield();
    slot.store(nullptr);
    stored.store(true);
    user.join();

    EXPECT_TRUE(gone.load());
    EXPECT_EQ(slot.use([](Tracked* value) { return value; }), nullptr);
}

}
