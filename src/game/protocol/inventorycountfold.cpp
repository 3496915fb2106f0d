#include "game/protocol/inventorycountfold.h"

#include <algorithm>
#include <iterator>
#include <limits>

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
