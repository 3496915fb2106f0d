#pragma once

#include "game/creatures/paperdoll.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstdint>

// The paperdoll templates by id. getById hands out the template itself;
// the protocol clones it before attaching.
class PaperdollManager
{
public:
    // Null, with an error line, when the id is taken.
    PaperdollPtr registerPaperdoll(uint16_t id, uint16_t thingId);
    // Null, with an error line, for an unknown id or a thing id beyond the
    // creature types; resolves the template's thing type on first use.
    PaperdollPtr getById(uint16_t id);
    void remove(uint16_t id) { m_paperdolls.erase(id); }
    void clear() { m_paperdolls.clear(); }

private:
    boost::unordered_flat_map<uint16_t, PaperdollPtr> m_paperdolls;
};

extern PaperdollManager g_paperdolls;
