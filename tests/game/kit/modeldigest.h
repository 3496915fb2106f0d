#pragma once

#include <string>

namespace qentest {

// What the server's messages left in the model, as one text that two runs
// can be compared by: every tile with its things (items with their counts
// and tiers, creatures with their state), the open containers and their
// items, the VIP list, and the local player's values and inventory.
std::string modelDigest();

} // namespace qentest
