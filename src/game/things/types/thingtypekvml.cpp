// KVML thing files: a few drawing properties of types already loaded.
#include "game/things/types/thingtype.h"
#include "game/things/types/thingtypemanager.h"

#include "app/core/logger.h"
#include "app/stdext/cast.h"
#include "resources/kvml/kvmldocument.h"
#include "resources/kvml/kvmlexception.h"
#include "resources/resourcemanager.h"

namespace {

ThingCategory categoryOf(const KVMLNodePtr& node)
{
    const std::string& tag = node->tag();
    if (tag == "items")
        return ThingCategoryItem;
    if (tag == "creatures")
        return ThingCategoryCreature;
    if (tag == "effects")
        return ThingCategoryEffect;
    if (tag == "missiles")
        return ThingCategoryMissile;
    throw KVMLException(node, "not a valid thing category");
}

uint16_t clientIdOf(const std::string& tag)
{
    const long id = stdext::safe_cast<long>(tag);
    if (id < 0 || id > 0xFFFF)
        stdext::throw_cast_exception();
    return static_cast<uint16_t>(id);
}

}

void ThingType::unserializeKvml(const KVMLNodePtr& node)
{
    const uint64_t fullGround = attrToFlag(ThingAttrFullGround);
    // Before any change: a value that does not convert leaves the ones before it.
    g_things.noteTypeEdited();
    for (const KVMLNodePtr& property : node->children()) {
        const std::string& tag = property->tag();
        if (tag == "opacity") {
            editDetails().opacity = property->value<float>();
        } else if (tag == "image") {
            editDetails().customImage = property->value<std::string>();
            // Phase 0 is drawn from the image from now on. Its cells are
            // replaced here, so thing files load with the types, before a
            // draw pass can hold them.
            if (TextureData* entries = m_textures.made()) {
                *entries = TextureData();
                m_exactHeight.store(0, std::memory_order_relaxed);
            }
        } else if (tag == "full-ground") {
            // Works against its name: true clears the bit.
            m_flags = property->value<bool>() ? m_flags & ~fullGround : m_flags | fullGround;
        }
    }
}

bool ThingTypeManager::loadKvml(std::string file)
{
    const std::string path = g_resources.guessFilePath(file, "kvml");
    try {
        const KVMLDocumentPtr document = KVMLDocument::parse(path);
        for (const KVMLNodePtr& categoryNode : document->children()) {
            const ThingCategory category = categoryOf(categoryNode);
            for (const KVMLNodePtr& entry : categoryNode->children()) {
                const uint16_t id = clientIdOf(entry->tag());
                const ThingTypePtr& type = getThingType(id, category);
                if (!type || type == m_nullThingType)
                    throw KVMLException(entry, "thing not found");
                type->unserializeKvml(entry);
            }
        }
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to read dat kvml '{}': {}'", path, e.what());
        return false;
    }
}
