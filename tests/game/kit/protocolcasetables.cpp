#include "game/kit/protocolcasetables.h"

#include <utility>

namespace qentest {

namespace {

std::vector<CaseTable>& tables()
{
    static std::vector<CaseTable> registered;
    return registered;
}

}

bool ProtocolCaseTables::add(CaseTable table)
{
    tables().push_back(std::move(table));
    return true;
}

const std::vector<CaseTable>& ProtocolCaseTables::all() { return tables(); }

}
