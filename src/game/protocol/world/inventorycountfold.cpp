#include "game/protocol/world/inventorycountfold.h"

#include "net/inputmessage.h"

#include <algorithm>
#include <iterator>
#include <limits>

uint32_t InventoryCountFold::readCount(const InputMessagePtr& message, uint16_t protocolVersion)
{
    if (protocolVersion < 1500)
        return message->getU16();
    const uint8_t first = message->getU8();
    if (first < 64)
        return first;
    if (first < 128)
        return static_cast<uint32_t>(first - 64) << 8 | message->getU8();
    // The bits of the first byte are not part of a long count.
    const uint32_t high = message->getU8();
    const uint32_t middle = message->getU8();
    return high << 16 | middle << 8 | message->getU8();
}

LocalPlayer::ItemCounts InventoryCountFold::take()
{
    LocalPlayer::ItemCounts counts;
    if (m_entries.empty())
        return counts;
    std::sort(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto last = m_entries.begin();
    for (auto it = std::next(last); it != m_entries.end(); ++it) {
        if (it->first != last->first) {
            *++last = *it;
            continue;
        }
        const uint64_t sum = static_cast<uint64_t>(last->second) + it->second;
        last->second = static_cast<uint32_t>(std::min<uint64_t>(sum, std::numeric_limits<uint32_t>::max()));
    }
    m_entries.erase(std::next(last), m_entries.end());
    counts.adopt_sequence(boost::container::ordered_unique_range, std::move(m_entries));
    m_entries = {};
    return counts;
}
