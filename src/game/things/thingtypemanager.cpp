#include "game/things/thingtypemanager.h"

#include "app/core/crypt.h"
#include "app/core/logger.h"
#include "app/stdext/exception.h"
#include "resources/filestream.h"
#include "resources/resourcemanager.h"
#include "script/luaglobalfield.h"

#include <nlohmann/json.hpp>

ThingTypeManager g_things;

namespace {

constexpr uint16_t FirstItemId = 100;

}

ThingTypeManager::ThingTypeManager() = default;
ThingTypeManager::~ThingTypeManager() = default;

void ThingTypeManager::init()
{
    m_nullThingType = std::make_shared<ThingType>();
    for (ThingTypeList& list : m_thingTypes)
        list.assign(1, m_nullThingType);
}

void ThingTypeManager::clear()
{
    for (ThingTypeList& list : m_thingTypes)
        list.clear();
    m_proficiencyThings.clear();
    m_proficiencyThingsStale = true;
    m_proficienciesFile.clear();
    m_catalogPath.clear();
    m_catalog.reset();
}

bool ThingTypeManager::loadDat(std::string file)
{
    m_datLoaded = false;
    m_datSha256.clear();
    m_contentRevision = 0;
    m_datSignature = 0;

    try {
        file = g_resources.guessFilePath(file, "dat");
        const FileStreamPtr stream = g_resources.openFile(file);
        stream->cache();
        m_datSha256 = Crypt::sha256(stream->cachedBytes());

        m_datSignature = stream->getU32();
        m_contentRevision = static_cast<uint16_t>(m_datSignature);

        // The new lists are built aside: a failed load keeps the old ones.
        if (!m_nullThingType)
            m_nullThingType = std::make_shared<ThingType>();
        std::array<ThingTypeList, ThingLastCategory> lists;
        for (ThingTypeList& list : lists)
            list.assign(size_t{ stream->getU16() } + 1, m_nullThingType);

        for (uint8_t category = 0; category < ThingLastCategory; ++category) {
            const size_t firstId = category == ThingCategoryItem ? FirstItemId : 1;
            ThingTypeList& list = lists[category];
            for (size_t id = firstId; id < list.size(); ++id) {
                auto type = std::make_shared<ThingType>();
                type->unserialize(static_cast<uint16_t>(id), static_cast<ThingCategory>(category), *stream);
                list[id] = std::move(type);
            }
        }

        m_thingTypes = std::move(lists);
        m_proficiencyThingsStale = true;
        m_datLoaded = true;
        g_lua.callGlobalField("g_things", "onLoadDat", file);
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to read dat '{}': {}'", file, e.what());
        return false;
    }
}

void ThingTypeManager::reportInvalid(uint16_t id, uint8_t category) const
{
    g_logger.error("Invalid thing type client id {} in category {}", id, static_cast<int>(category));
}

const ThingTypeList& ThingTypeManager::getThingTypes(uint8_t category) const
{
    if (category >= ThingLastCategory)
        throw stdext::exception("invalid thing type category {}", category);
    return m_thingTypes[category];
}

ThingType* ThingTypeManager::getRawThingType(uint16_t id, uint8_t category) const
{
    return isValid(id, category) ? m_thingTypes[category][id].get() : nullptr;
}

void ThingTypeManager::releaseIdleTextures(uint8_t category, size_t index, int64_t idleMillis) const
{
    if (index < getThingTypeCount(category))
        m_thingTypes[category][index]->releaseIdleTextures(idleMillis);
}

ThingTypeList ThingTypeManager::findThingTypeByAttr(ThingAttr attr, uint8_t category) const
{
    ThingTypeList found;
    if (category >= ThingLastCategory)
        return found;
    for (const ThingTypePtr& type : m_thingTypes[category]) {
        if (type->hasAttribute(attr))
            found.push_back(type);
    }
    return found;
}

const ThingTypeList& ThingTypeManager::getProficiencyThings()
{
    if (m_proficiencyThingsStale) {
        m_proficiencyThings.clear();
        for (const ThingTypePtr& type : m_thingTypes[ThingCategoryItem]) {
            if (!type->isNull() && type->getProficiencyId() != 0)
                m_proficiencyThings.push_back(type);
        }
        m_proficiencyThingsStale = false;
    }
    return m_proficiencyThings;
}
