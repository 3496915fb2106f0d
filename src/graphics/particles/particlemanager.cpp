#include "graphics/particles/particlemanager.h"

#include "app/core/logger.h"
#include "resources/kvml/kvmldocument.h"
#include "resources/resourcemanager.h"

#include <algorithm>
#include <exception>

ParticleManager g_particles;

bool ParticleManager::importParticle(std::string file)
{
    try {
        file = g_resources.resolvePath(g_resources.guessFilePath(file, "kvps"));
        const KVMLDocumentPtr document = KVMLDocument::parse(file);
        for (const auto& node : document->children()) {
            if (node->tag() == "Effect") {
                auto type = std::make_shared<ParticleEffectType>();
                type->load(node);
                m_effectTypes[type->getName()] = std::move(type);
            } else if (node->tag() == "Particle") {
                auto type = std::make_shared<ParticleType>();
                type->load(node);
                m_particleTypes[type->name] = std::move(type);
            }
        }
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Could not load particles file {}: {}", file, e.what());
        return false;
    }
}

ParticleEffectPtr ParticleManager::createEffect(std::string_view name)
{
    try {
        auto effect = std::make_shared<ParticleEffect>();
        const auto it = m_effectTypes.find(std::string(name));
        effect->load(it != m_effectTypes.end() ? it->second : nullptr);
        m_effects.push_back(effect);
        return effect;
    } catch (const std::exception& e) {
        g_logger.error("Failed to create effect '{}': {}", name, e.what());
        return nullptr;
    }
}

bool ParticleManager::removeEffect(const ParticleEffectPtr& effect)
{
    return std::erase(m_effects, effect) > 0;
}

void ParticleManager::poll()
{
    auto out = m_effects.begin();
    for (auto it = m_effects.begin(); it != m_effects.end(); ++it) {
        if ((*it)->hasFinished())
            continue;
        (*it)->update();
        if (out != it)
            *out = std::move(*it);
        ++out;
    }
    m_effects.erase(out, m_effects.end());
}

void ParticleManager::terminate()
{
    m_effects.clear();
    m_effectTypes.clear();
    m_particleTypes.clear();
}

ParticleTypePtr ParticleManager::getParticleType(const std::string& name) const
{
    const auto it = m_particleTypes.find(name);
    return it != m_particleTypes.end() ? it->second : nullptr;
}
