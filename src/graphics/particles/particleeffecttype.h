#pragma once

#include "app/core/luaobject.h"
#include "resources/kvml/declarations.h"

#include <memory>
#include <string>

// A named "Effect" of a particle file. Keeps a copy of its markup: every new
// effect reads its systems, emitters and affectors from it.
class ParticleEffectType : public LuaObject
{
public:
    void load(const KVMLNodePtr& node);

    std::string getName() const { return m_name; }
    std::string getDescription() const { return m_description; }
    const KVMLNodePtr& getNode() const { return m_node; }

private:
    std::string m_name;
    std::string m_description;
    KVMLNodePtr m_node;
};

using ParticleEffectTypePtr = std::shared_ptr<ParticleEffectType>;
