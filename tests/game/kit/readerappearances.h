#pragma once

#include "game/kit/assetmessages.h"
#include "game/kit/readertypes.h"

#include <cstdint>

namespace qentest {

// Beyond readerAppearances()'s copies of the reader items: one item with an
// upgrade classification and one with market data.
inline constexpr uint16_t ReaderClassifiedItem = ReaderItemEnd;
inline constexpr uint16_t ReaderMarketItem = ReaderItemEnd + 1;

// The reader types as appearances, for the versions that load those: the
// same item ids with the same flags, the same creature looks, effects and
// missile, and the two items above.
appearances::Appearances readerAppearances();

} // namespace qentest
