#include "services/imagery/mapimagerythings.h"

#include "game/things/types/thingcategory.h"
#include "game/things/types/thingtype.h"
#include "game/things/types/thingtypemanager.h"

namespace {

std::unique_ptr<qen::mapimg::ThingInfo> infoOf(uint32_t id)
{
    if (id == 0 || id > 0xFFFF || id >= g_things.getThingTypes(ThingCategoryItem).size())
        return nullptr;
    const ThingTypePtr& type = g_things.getThingType(static_cast<uint16_t>(id), ThingCategoryItem);
    if (!type || type->isNull())
        return nullptr;
    auto info = std::make_unique<qen::mapimg::ThingInfo>();
    info->width = type->getWidth();
    info->height = type->getHeight();
    info->layers = type->getLayers();
    info->patternX = type->getNumPatternX();
    info->patternY = type->getNumPatternY();
    info->patternZ = type->getNumPatternZ();
    info->animationPhases = type->getAnimationPhases();
    info->displacementX = type->getDisplacementX();
    info->displacementY = type->getDisplacementY();
    info->elevation = type->getElevation();
    info->sprites = type->getSprites();
    return info;
}

}

MapImagery::Things::Things()
{
    m_things.max_load_factor(1.0f);
}

MapImagery::Things::~Things() = default;

const qen::mapimg::ThingInfo* MapImagery::Things::getThing(uint32_t id)
{
    const std::lock_guard lock(m_mutex);
    auto found = m_things.find(id);
    if (found == m_things.end())
        found = m_things.emplace(id, infoOf(id)).first;
    return found->second.get();
}
