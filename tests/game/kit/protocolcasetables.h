#pragma once

#include "game/kit/protocolcase.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qentest {

// A case table of the protocol tests, kept where checks over every fixture
// (the opcode coverage, the packing of several messages into one, the
// fuzzer's seeds) can walk it.
struct CaseTable
{
    std::string name;
    std::vector<ProtocolCase> (*cases)();
    // Loads into g_things the thing types the messages read, writing their
    // files into the folder, a search path of g_resources; null when they
    // need none.
    bool (*loadTypes)(const std::filesystem::path& folder){ nullptr };
};

// Tables join at static initialisation: `const bool added = ProtocolCaseTables::add(...)`.
class ProtocolCaseTables
{
public:
    static bool add(CaseTable table);
    static const std::vector<CaseTable>& all();
};

}
