#pragma once

#include "game/objects/attachedeffect.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstdint>
#include <string_view>
#include <string>

// The library of attached effects by id. Prototypes stay inside; getById
// hands out independent copies.
class AttachedEffectManager
{
public:
    // Null, with an error line, for an unknown id or a prototype naming no type.
    AttachedEffectPtr getById(uint16_t id) const;
    AttachedEffectPtr registerByThing(uint16_t id, std::string_view name, uint16_t thingId, uint8_t category);
    AttachedEffectPtr registerByImage(uint16_t id, std::string_view name, std::string_view path, bool smooth);
    void remove(uint16_t id) { m_effects.erase(id); }
    void clear() { m_effects.clear(); }

private:
    boost::unordered_flat_map<uint16_t, AttachedEffectPtr> m_effects;
};

extern AttachedEffectManager g_attachedEffects;
