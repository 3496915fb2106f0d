#include "game/things/types/thingtypemanager.h"

#include "app/core/cpuapart.h"
#include "app/core/crypt.h"
#include "app/core/logger.h"
#include "app/core/threadpool.h"
#include "app/stdext/exception.h"
#include "game/things/dat/arenablocks.h"
#include "game/things/dat/datbytes.h"
#include "game/things/dat/datrecordlayout.h"
#include "game/things/dat/plaindatrecord.h"
#include "game/things/dat/thingtypeblock.h"
#include "resources/filestream.h"
#include "resources/resourcemanager.h"
#include "script/luaglobalfield.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <memory_resource>

ThingTypeManager g_things;

namespace {

constexpr uint16_t FirstItemId = 100;

size_t firstIdOf(uint8_t category)
{
    return category == ThingCategoryItem ? FirstItemId : 1;
}

// The end of the attributes and the shape bytes of one group.
constexpr size_t MinRecordBytes = 7;

// Fewer types are shared faster than a worker wakes.
constexpr size_t ParallelShareTypes = 4096;

// The part of the records read on this thread before the second core takes
// over, in hundredths: its walk to the front's end costs it a share.
constexpr size_t FrontShare = 66;

// How far ahead of the share being made its line is asked for, in shares.
constexpr size_t SharePrefetch = 32;

// How often the front says how far it has got, in records.
constexpr size_t ReachedStep = 1024;

}

ThingTypeManager::ThingTypeManager() : m_arenaBlocks(std::make_shared<ArenaBlocks>()) {}
ThingTypeManager::~ThingTypeManager() = default;

void ThingTypeManager::init()
{
    m_nullThingType = std::make_shared<ThingType>();
    for (ThingTypeList& list : m_thingTypes)
        list.assign(1, m_nullThingType);
    m_revision.fetch_add(1, std::memory_order_acq_rel);
    noteTypeEdited();
}

void ThingTypeManager::clear()
{
    for (ThingTypeList& list : m_thingTypes)
        list.clear();
    m_revision.fetch_add(1, std::memory_order_acq_rel);
    noteTypeEdited();
    m_proficiencyThings.clear();
    m_proficiencyThingsStale = true;
    m_proficienciesFile.clear();
    m_catalogPath.clear();
    m_catalog.reset();
}

bool ThingTypeManager::loadDat(std::string file)
{
    m_datLoaded = false;
    m_datSha256.clear();
    m_contentRevision = 0;
    m_datSignature = 0;

    // A large file is hashed on the second core beside the reading; every
    // other way out of a read file hashes it here.
    FileStreamPtr stream;
    bool cached = false;
    bool hashed = false;
    auto hashFile = [&] {
        m_datSha256 = Crypt::sha256(stream->cachedBytes());
        hashed = true;
    };
    try {
        file = g_resources.guessFilePath(file, "dat");
        stream = g_resources.openFile(file);
        stream->cache();
        cached = true;

        m_datSignature = stream->getU32();
        m_contentRevision = static_cast<uint16_t>(m_datSignature);

        // The new lists are built aside: a failed load keeps the old ones.
        if (!m_nullThingType)
            m_nullThingType = std::make_shared<ThingType>();
        std::array<ThingTypeList, ThingLastCategory> lists;
        size_t records = 0;
        // Only the slots below a category's first id hold the null type: the
        // rest are filled by the records in turn.
        std::array<size_t, ThingLastCategory> counts{};
        for (uint8_t category = 0; category < ThingLastCategory; ++category) {
            counts[category] = stream->getU16();
            const size_t nulls = std::min(counts[category] + 1, firstIdOf(category));
            lists[category].reserve(counts[category] + 1);
            lists[category].assign(nulls, m_nullThingType);
            records += counts[category] + 1 - nulls;
        }

        // The records are read in place from the one copy of the file, into
        // one array of types with their sprite ids after it. A header that
        // counts more records than the bytes left can hold sizes the array
        // by the bytes; the sprite ids take at most twice the bytes left
        // (16-bit ids).
        const size_t left = stream->size() - stream->tell();
        const size_t fits = left / MinRecordBytes + 1;
        const size_t inBlock = std::min(records, fits);
        const auto block = std::make_shared<ThingTypeBlock>(m_arenaBlocks, inBlock, 2 * left + 64);
        std::array<size_t, ThingLastCategory> firsts{};
        // Where each category's records start among all of them.
        std::array<size_t, ThingLastCategory + 1> starts{};
        for (uint8_t category = 0; category < ThingLastCategory; ++category) {
            firsts[category] = lists[category].size();
            starts[category + 1] = starts[category] + counts[category] + 1 - firsts[category];
        }
        DatBytes bytes(stream->name(), stream->cachedBytes(), stream->tell());
        // Apart from the reader, which the loading thread alone moves.
        const char* const first = bytes.cursor();
        const char* const end = bytes.limit();
        // Past the array only a broken file, which fails on a later read.
        std::vector<ThingTypePtr> spill;
        const DatRecordLayout layout = DatRecordLayout::current();
        // Where the front has got to, for the second core to walk on from:
        // the index of the next record above ReachedShift, its offset past
        // `first` below. Said only while every record before it was a common
        // one: the second core may take over only from a front of those,
        // whose ids take a known room.
        constexpr int ReachedShift = 40;
        std::atomic<uint64_t> reached{ 0 };
        // The records from `from` to `to` read from `at` on: where they end.
        // The two parts below run on two cores at once: each keeps what it
        // moves on per record in its own registers and lists, since a line
        // of this frame written by one would stall the other at every
        // record.
        auto readRecords = [&](const char* at, size_t from, size_t to, std::atomic<uint64_t>* progress = nullptr) {
            ThingTypeBlock& arena = *block;
            for (uint8_t category = 0; category < ThingLastCategory; ++category) {
                const auto thingCategory = static_cast<ThingCategory>(category);
                const size_t begin = std::max(from, starts[category]);
                const size_t stop = std::min(to, starts[category + 1]);
                for (size_t index = begin; index < stop; ++index) {
                    if (progress && index % ReachedStep == 0)
                        progress->store(uint64_t{ index } << ReachedShift | static_cast<uint64_t>(at - first), std::memory_order_release);
                    const auto clientId = static_cast<uint16_t>(firsts[category] + index - starts[category]);
                    // The common record makes its type in one go, each value
                    // written once.
                    if (!arena.full()) {
                        PlainDatRecord record;
                        if (const char* next = record.read(layout, thingCategory, at, end)) {
                            uint32_t* ids = arena.takeIds(record.spriteCount);
                            record.copyIds(ids);
                            arena.addRecord(clientId, thingCategory, record, ids);
                            at = next;
                            continue;
                        }
                    }
                    progress = nullptr;
                    ThingType* type = arena.add();
                    if (!type)
                        type = spill.emplace_back(std::make_shared<ThingType>()).get();
                    bytes.moveTo(at);
                    type->unserialize(clientId, thingCategory, bytes, arena.spriteStore());
                    at = bytes.cursor();
                }
            }
            return at;
        };
        // Where each type of the array will stand is known before it is
        // read, so its share is made beside the reading: one locked add an
        // entry, which among the records would wait for every store of the
        // types before it.
        auto shareBlock = [&] {
            ThingType* next = block->at(0);
            ThingType* const last = next + inBlock;
            for (uint8_t category = 0; category < ThingLastCategory; ++category) {
                ThingTypeList list = std::move(lists[category]);
                const size_t count = counts[category];
                for (size_t id = firsts[category]; id <= count && next < last; ++id) {
                    // Each share's count goes up in a locked add, which waits
                    // for the stores before it: the lines ahead are asked
                    // for early so that no add waits for a miss.
                    __builtin_prefetch(list.data() + std::min(id + SharePrefetch, count), 1);
                    list.emplace_back(block, next++);
                }
                lists[category] = std::move(list);
            }
        };
        // The common records after the front, read on the second core into
        // a stretch of the array, up to the first other one; the reading
        // here goes on from there. Other records are read on this thread
        // only, in the order of the file, so the first fault found is the
        // first in the file.
        auto readStretch = [&](const char* at, ThingTypeBlock::Stretch& into) {
            ThingTypeBlock& arena = *block;
            ThingTypeBlock::Stretch stretch = into;
            for (uint8_t category = 0; category < ThingLastCategory; ++category) {
                const auto thingCategory = static_cast<ThingCategory>(category);
                const size_t stop = starts[category + 1];
                for (size_t index = std::max(stretch.first, starts[category]); index < stop; ++index) {
                    PlainDatRecord record;
                    const char* next = record.read(layout, thingCategory, at, end);
                    const auto clientId = static_cast<uint16_t>(firsts[category] + index - starts[category]);
                    if (!next || !arena.addRecord(stretch, clientId, thingCategory, record)) {
                        into = stretch;
                        return at;
                    }
                    at = next;
                }
            }
            into = stretch;
            return at;
        };
        // Where the records from `from` up to `count` end when all are
        // common ones; null otherwise.
        auto walkCommon = [&](const char* at, size_t from, size_t count) {
            for (uint8_t category = 0; category < ThingLastCategory && at; ++category) {
                const auto thingCategory = static_cast<ThingCategory>(category);
                const size_t stop = std::min(count, starts[category + 1]);
                for (size_t index = std::max(from, starts[category]); index < stop && at; ++index) {
                    PlainDatRecord record;
                    at = record.read(layout, thingCategory, at, end);
                }
            }
            return at;
        };
        // On one core the second part would only take turns with this one,
        // and its walk to the front's end would be paid for twice.
        if (g_threadPool && inBlock > ParallelShareTypes && ThreadPool::usableCores() > 1) {
            // How far the front goes before the second core may take over.
            // The records past an array cut short by a broken file stay
            // with the front.
            const size_t frontRecords = inBlock == records ? records * FrontShare / 100 : records;
            // Whoever comes first at the front's end settles who reads on
            // and who makes the shares.
            enum : int { Open, Whole, Split };
            std::atomic<int> handover{ Open };
            ThingTypeBlock::Stretch stretch;
            const char* stretchEnd = nullptr;
            std::exception_ptr frontError, stretchError;
            const int callerCpu = CpuApart::current();
            g_threadPool->runUrgent(2, [&](size_t part) {
                try {
                    if (part == 0) {
                        const char* const frontEnd = readRecords(first, 0, frontRecords, &reached);
                        int open = Open;
                        if (handover.compare_exchange_strong(open, Whole, std::memory_order_acq_rel) || open == Whole)
                            readRecords(frontEnd, frontRecords, records);
                        else
                            shareBlock();
                        return;
                    }
                    // A worker woken on this thread's CPU would take turns
                    // with it there.
                    const CpuApart apart(callerCpu);
                    // Hashed first: meanwhile the front gets far enough that
                    // the walk to its end starts where it has got to.
                    hashFile();
                    const uint64_t mark = reached.load(std::memory_order_acquire);
                    const size_t from = static_cast<size_t>(mark >> ReachedShift);
                    const char* const start = first + (mark & ((uint64_t{ 1 } << ReachedShift) - 1));
                    ThingTypeBlock::Stretch ahead;
                    const char* const walked = frontRecords < records ? walkCommon(start, from, frontRecords) : nullptr;
                    if (walked)
                        ahead = block->stretchFrom(frontRecords, 2 * static_cast<size_t>(walked - first));
                    int open = Open;
                    if (ahead.idsAt && handover.compare_exchange_strong(open, Split, std::memory_order_acq_rel)) {
                        stretch = ahead;
                        stretchEnd = readStretch(walked, stretch);
                    } else {
                        handover.store(Whole, std::memory_order_release);
                        shareBlock();
                    }
                } catch (...) {
                    (part == 0 ? frontError : stretchError) = std::current_exception();
                }
            });
            if (handover.load(std::memory_order_acquire) == Split) {
                block->takeIn(stretch);
                if (!frontError && stretch.first + stretch.count < records)
                    readRecords(stretchEnd, stretch.first + stretch.count, records);
            }
            if (frontError)
                std::rethrow_exception(frontError);
            if (stretchError)
                std::rethrow_exception(stretchError);
        } else {
            hashFile();
            readRecords(first, 0, records);
            shareBlock();
        }
        size_t nextSpill = 0;
        for (uint8_t category = 0; category < ThingLastCategory; ++category) {
            ThingTypeList& list = lists[category];
            while (list.size() <= counts[category])
                list.push_back(std::move(spill[nextSpill++]));
        }

        replaceLists(std::move(lists));
        m_proficiencyThingsStale = true;
        m_datLoaded = true;
        g_lua.callGlobalField("g_things", "onLoadDat", file);
        return true;
    } catch (const std::exception& e) {
        if (cached && !hashed)
            hashFile();
        g_logger.error("Failed to read dat '{}': {}'", file, e.what());
        return false;
    }
}

void ThingTypeManager::replaceLists(std::array<ThingTypeList, ThingLastCategory> lists)
{
    std::swap(m_thingTypes, lists);
    m_revision.fetch_add(1, std::memory_order_acq_rel);
    noteTypeEdited();
    // Tens of thousands of types take a while to free; readers that still
    // hold one keep it alive either way.
    if (g_threadPool && std::any_of(lists.begin(), lists.end(), [](const ThingTypeList& list) { return list.size() > 1; }))
        g_threadPool->retire([old = std::make_shared<std::array<ThingTypeList, ThingLastCategory>>(std::move(lists))] { *old = {}; });
}

void ThingTypeManager::reportInvalid(uint16_t id, uint8_t category) const
{
    g_logger.error("Invalid thing type client id {} in category {}", id, static_cast<int>(category));
}

const ThingTypeList& ThingTypeManager::getThingTypes(uint8_t category) const
{
    if (category >= ThingLastCategory)
        throw stdext::exception("invalid thing type category {}", category);
    return m_thingTypes[category];
}

ThingType* ThingTypeManager::getRawThingType(uint16_t id, uint8_t category) const
{
    return isValid(id, category) ? m_thingTypes[category][id].get() : nullptr;
}

void ThingTypeManager::releaseIdleTextures(uint8_t category, size_t index, int64_t idleMillis) const
{
    if (index < getThingTypeCount(category))
        m_thingTypes[category][index]->releaseIdleTextures(idleMillis);
}

ThingTypeList ThingTypeManager::findThingTypeByAttr(ThingAttr attr, uint8_t category) const
{
    ThingTypeList found;
    if (category >= ThingLastCategory)
        return found;
    for (const ThingTypePtr& type : m_thingTypes[category]) {
        if (type->hasAttribute(attr))
            found.push_back(type);
    }
    return found;
}

const ThingTypeList& ThingTypeManager::getProficiencyThings()
{
    if (m_proficiencyThingsStale) {
        m_proficiencyThings.clear();
        for (const ThingTypePtr& type : m_thingTypes[ThingCategoryItem]) {
            if (!type->isNull() && type->getProficiencyId() != 0)
                m_proficiencyThings.push_back(type);
        }
        m_proficiencyThingsStale = false;
    }
    return m_proficiencyThings;
}
