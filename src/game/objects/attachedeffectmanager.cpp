#include "game/objects/attachedeffectmanager.h"

#include "app/core/logger.h"
#include "game/things/types/thingtypemanager.h"
#include "resources/resourcemanager.h"

AttachedEffectManager g_attachedEffects;

AttachedEffectPtr AttachedEffectManager::getById(uint16_t id) const
{
    const auto it = m_effects.find(id);
    if (it == m_effects.end()) {
        g_logger.error("AttachedEffectManager::getById({}): not found.", id);
        return nullptr;
    }
    const AttachedEffectPtr& prototype = it->second;
    if (prototype->getThingId() != 0) {
        const uint8_t category = prototype->getThingCategory();
        if (!g_things.hasThingType(prototype->getThingId(), category)) {
            g_logger.error("AttachedEffectManager::getById({}): invalid thing with id {}.", id, prototype->getThingId());
            return nullptr;
        }
    }
    return prototype->clone();
}

AttachedEffectPtr AttachedEffectManager::registerByThing(uint16_t id, std::string_view nameText, uint16_t thingId, uint8_t category)
{
    const std::string name(nameText);
    if (m_effects.contains(id)) {
        g_logger.error("AttachedEffectManager::registerByThing({}, {}): has already been registered.", id, name);
        return nullptr;
    }
    auto effect = std::make_shared<AttachedEffect>();
    effect->setId(id);
    effect->setName(name);
    effect->setThing(thingId, category);
    m_effects.emplace(id, effect);
    return effect;
}

AttachedEffectPtr AttachedEffectManager::registerByImage(uint16_t id, std::string_view nameText, std::string_view pathText, bool smooth)
{
    const std::string name(nameText);
    const std::string path(pathText);
    if (m_effects.contains(id)) {
        g_logger.error("AttachedEffectManager::registerByImage({}, {}): has already been registered.", id, name);
        return nullptr;
    }
    const std::string file = g_resources.guessFilePath(g_resources.resolvePath(path), "png");
    if (!g_resources.fileExists(file)) {
        g_logger.error("AttachedEffectManager::registerByImage({}, {}): Texture({}) not found.", id, name, path);
        return nullptr;
    }
    auto effect = std::make_shared<AttachedEffect>();
    effect->setId(id);
    effect->setName(name);
    effect->setImage(path, smooth);
    m_effects.emplace(id, effect);
    return effect;
}
