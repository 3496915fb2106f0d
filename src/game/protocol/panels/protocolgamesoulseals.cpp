#include "game/protocol/core/protocolgame.h"

#include "game/luavalues/questluavalues.h"
#include "game/creatures/raceoutfit.h"
#include "game/things/types/thingtypemanager.h"
#include "net/inputmessage.h"
#include "script/luaglobalfield.h"

#include <algorithm>
#include <bitset>
#include <limits>

namespace {

constexpr uint32_t MaxRaceId = std::numeric_limits<uint16_t>::max();

// The completed races of a message; a bit per id keeps the set off the heap.
class RaceSet
{
public:
    void add(uint16_t id)
    {
        if (id == 0 || m_ids.test(id))
            return;
        m_ids.set(id);
        ++m_left;
    }
    // Whether the id was in the set; it is not any more.
    bool take(uint16_t id)
    {
        if (!m_ids.test(id))
            return false;
        m_ids.reset(id);
        --m_left;
        return true;
    }
    template<typename F>
    void forEachLeft(F&& f) const
    {
        uint32_t left = m_left;
        for (uint32_t id = 1; left != 0 && id <= MaxRaceId; ++id) {
            if (m_ids.test(id)) {
                f(static_cast<uint16_t>(id));
                --left;
            }
        }
    }

private:
    std::bitset<MaxRaceId + 1> m_ids;
    uint32_t m_left{ 0 };
};

// The id is the one asked for: a race the table lacks has none of its own.
// The entry, new in the list, is filled where it lies.
void fillEntry(SoulsealEntry& entry, const RaceType& race, uint16_t id, bool done)
{
    if (race.name.empty())
        entry.name = std::to_string(id);
    else
        entry.name = race.name;
    entry.raceId = id;
    if (race.hasCategory) {
        entry.category = static_cast<uint8_t>(std::min<uint32_t>(race.category, 255));
        entry.soulsealPoints = static_cast<uint16_t>(std::min<uint64_t>(10 * (uint64_t{ race.category } + 1), 65535));
    }
    entry.done = done;
    setRaceOutfit(entry.outfit, race.outfit);
}

} // namespace

void ProtocolGame::parseSoulseals(const InputMessagePtr& message)
{
    // 8 KiB on the stack instead of a set per message.
    RaceSet completed;
    const uint16_t count = message->getU16();
    for (uint16_t i = 0; i < count; ++i)
        completed.add(message->getU16());

    const std::vector<RaceType>& races = g_things.getRaces();
    std::vector<SoulsealEntry> entries;
    entries.reserve(races.size());
    for (const RaceType& race : races) {
        if (!race.hasCategory || race.boss || race.raceId == 0 || race.raceId > MaxRaceId)
            continue;
        const auto id = static_cast<uint16_t>(race.raceId);
        fillEntry(entries.emplace_back(), race, id, completed.take(id));
    }
    completed.forEachLeft([&entries](uint16_t id) { fillEntry(entries.emplace_back(), g_things.getRaceData(id), id, true); });
    g_lua.callGlobalField("g_game", "onSoulsealsData", entries);
}
