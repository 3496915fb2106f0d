#include "app/core/threadpool.h"
#include "game/kit/datwriter.h"
#include "game/kit/thingstest.h"

#include <gtest/gtest.h>

#include <sched.h>

using namespace qentest;

namespace {

// This thread's cores narrowed to the first of them while it lives: the
// registry then reads every record on this thread.
class OneCore
{
public:
    OneCore()
    {
        sched_getaffinity(0, sizeof(m_saved), &m_saved);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &m_saved)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        sched_setaffinity(0, sizeof(one), &one);
    }
    ~OneCore() { sched_setaffinity(0, sizeof(m_saved), &m_saved); }

private:
    cpu_set_t m_saved;
};

class ThingTypeLoadConcurrencyTest : public ThingsTest {};

// A file of many records, read with the second core taking over after the
// front and then on this thread alone: the same types, ids and digest. A
// record that the common reader refuses stands in the second core's share,
// so the reading goes back to this thread there.
TEST_F(ThingTypeLoadConcurrencyTest, TwoCoresLoadWhatOneCoreLoads)
{
    if (ThreadPool::usableCores() < 2)
        GTEST_SKIP() << "one core only";
    setVersion(772);
    std::vector<DatRecord> records;
    const uint16_t items = 50000, creatures = 1200;
    for (uint32_t i = 0; i < uint32_t{ items } - 99 + creatures; ++i) {
        DatRecord record = plainDatRecord(i);
        if (i % 3 == 0)
            record.attributes = std::string("\x00\x96\x00\x05", 4); // ground speed 150, stackable
        if (i >= items - 99) {
            DatFrameGroup& group = record.groups.front();
            group.layers = 2;
            group.patternX = 4;
            group.phases = 3;
            group.sprites.assign(24, i);
        }
        records.push_back(std::move(record));
    }
    // Lens help (29 in this version, with its 16-bit payload) is not a
    // common attribute.
    records[45000].attributes = std::string("\x1D\x4C\x04", 3);
    writeFile("many.dat", datFile(0x4A10ABCD, { items, creatures, 0, 0 }, records));

    ASSERT_TRUE(g_things.loadDat("/many.dat"));
    std::vector<ThingTypePtr> twoCores;
    for (uint8_t category = 0; category < ThingLastCategory; ++category) {
        const ThingTypeList& list = g_things.getThingTypes(category);
        twoCores.insert(twoCores.end(), list.begin(), list.end());
    }
    const std::string digest = g_things.getDatSha256();
    {
        const OneCore one;
        ASSERT_TRUE(g_things.loadDat("/many.dat"));
    }
    EXPECT_EQ(g_things.getDatSha256(), digest);
    size_t next = 0;
    for (uint8_t category = 0; category < ThingLastCategory; ++category) {
        for (const ThingTypePtr& type : g_things.getThingTypes(category)) {
            ASSERT_LT(next, twoCores.size());
            SCOPED_TRACE(testing::Message() << "category " << int{ category } << " id " << type->getId());
            expectSameType(*twoCores[next++], *type);
        }
    }
    EXPECT_EQ(next, twoCores.size());
}

}
