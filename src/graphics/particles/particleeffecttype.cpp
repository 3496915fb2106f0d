#include "graphics/particles/particleeffecttype.h"

#include "resources/kvml/kvmlnode.h"

void ParticleEffectType::load(const KVMLNodePtr& node)
{
    m_node = node->clone();
    for (const auto& child : node->children()) {
        if (child->tag() == "name")
            m_name = child->value<std::string>();
        else if (child->tag() == "description")
            m_description = child->value<std::string>();
    }
}
