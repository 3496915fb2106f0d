#include "app/core/luaobject.h"

#include "app/core/luafieldsreleaser.h"
#include "app/stdext/demangle.h"

#include <atomic>
#include <cstring>
#include <typeinfo>
#include <vector>

namespace {

std::atomic<LuaFieldsReleaser*> g_fieldsReleaser{ nullptr };

}

// An object sees a dozen handler names or so: they sit end to end in one
// text, found by a scan that compares lengths first, with no hashing and no
// allocation per name.
struct LuaObject::EventFields
{
    struct Entry
    {
        uint32_t offset;
        uint32_t size;
        bool present;
    };
    std::vector<Entry> entries;
    std::string text;

    size_t find(std::string_view name) const
    {
        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry& entry = entries[i];
            if (entry.size == name.size() && std::memcmp(text.data() + entry.offset, name.data(), name.size()) == 0)
                return i;
        }
        return std::string::npos;
    }
};

void LuaObject::EventFieldsDeleter::operator()(EventFields* fields) const
{
    delete fields;
}

void LuaFieldsReleaser::install(LuaFieldsReleaser* releaser)
{
    g_fieldsReleaser.store(releaser, std::memory_order_release);
}

LuaFieldsReleaser* LuaFieldsReleaser::installed()
{
    return g_fieldsReleaser.load(std::memory_order_acquire);
}

LuaObject::~LuaObject()
{
    releaseLuaFieldsTable();
}

void LuaObject::setFieldsTableRef(int ref, uint32_t stateId)
{
    m_fieldsRef = ref;
    m_fieldsState = stateId;
}

void LuaObject::releaseLuaFieldsTable()
{
    if (m_fieldsRef == -1)
        return;
    const int ref = m_fieldsRef;
    m_fieldsRef = -1;
    if (ref < 0)
        return;
    if (LuaFieldsReleaser* releaser = LuaFieldsReleaser::installed())
        releaser->releaseFieldsTable(ref, m_fieldsState);
}

void LuaObject::setEventField(std::string_view name, bool present)
{
    if (!m_eventFields) {
        m_eventFields.reset(new EventFields);
        m_eventFields->entries.reserve(16);
        m_eventFields->text.reserve(256);
    }
    if (const size_t at = m_eventFields->find(name); at != std::string::npos) {
        m_eventFields->entries[at].present = present;
        return;
    }
    m_eventFields->entries.push_back(
        { static_cast<uint32_t>(m_eventFields->text.size()), static_cast<uint32_t>(name.size()), present });
    m_eventFields->text.append(name);
}

std::optional<bool> LuaObject::getEventField(std::string_view name) const
{
    if (!m_eventFields)
        return std::nullopt;
    const size_t at = m_eventFields->find(name);
    if (at == std::string::npos)
        return std::nullopt;
    return m_eventFields->entries[at].present;
}

std::string LuaObject::getClassName() const
{
    return stdext::demangle_type(typeid(*this).name());
}
