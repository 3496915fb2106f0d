#pragma once

#include "game/creatures/localplayer.h"
#include "net/declarations.h"

#include <cstddef>
#include <cstdint>

// Sums the entries of a player-inventory message into one count per
// (item id, tier), in key order. Entries are gathered in one vector and
// merged once at the end, so a whole message costs one allocation.
class InventoryCountFold
{
public:
    // One entry's count: from protocol 1500 one, two or four bytes as the first says, else a uint16.
    static uint32_t readCount(const InputMessagePtr& message, uint16_t protocolVersion);

    void reserve(size_t entries) { m_entries.reserve(entries); }
    void add(uint16_t itemId, uint8_t tier, uint32_t count) { m_entries.emplace_back(LocalPlayer::ItemCounts::key_type{ itemId, tier }, count); }
    // The merged counts, each at most the largest uint32; the fold is empty after.
    LocalPlayer::ItemCounts take();

private:
    LocalPlayer::ItemCounts::sequence_type m_entries;
};
