#pragma once

#include "net/gamefeature.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qentest {

// One server message of a case table: the shape it is read with and what
// the scripts get from it.
struct ProtocolCase
{
    std::string name;
    uint16_t clientVersion;
    std::vector<Kvc::GameFeature> features;
    std::string message;
    // The hook log; with values, only the name of the hook or nothing.
    std::string hooks;
    // Script expressions and what they evaluate to after the message.
    std::vector<std::pair<std::string, std::string>> values{};
    // The warning and error lines the message logs.
    std::vector<std::string> log{};
    // 0: the same as the client version.
    uint16_t protocolVersion{ 0 };
    // A message read first in the same shape (a map a floor change needs).
    std::string before{};

    uint8_t opcode() const { return message.empty() ? 0 : static_cast<uint8_t>(message[0]); }
    uint16_t protocol() const { return protocolVersion != 0 ? protocolVersion : clientVersion; }
};

}
