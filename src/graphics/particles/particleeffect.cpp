#include "graphics/particles/particleeffect.h"

#include "app/stdext/exception.h"
#include "resources/kvml/kvmlnode.h"

#include <algorithm>

void ParticleEffect::load(const ParticleEffectTypePtr& type)
{
    if (!type)
        throw stdext::exception("effect type not found");
    // A type made by a script without a file has no systems.
    const KVMLNodePtr& node = type->getNode();
    for (const auto& child : node ? node->children() : KVMLNodeList()) {
        if (child->tag() != "System")
            continue;
        auto system = std::make_shared<ParticleSystem>();
        system->load(child);
        m_systems.push_back(std::move(system));
    }
    m_effectType = type;
}

void ParticleEffect::update()
{
    std::erase_if(m_systems, [](const ParticleSystemPtr& system) { return system->hasFinished(); });
    for (const auto& system : m_systems)
        system->update();
}

void ParticleEffect::render() const
{
    for (const auto& system : m_systems)
        system->render();
}
