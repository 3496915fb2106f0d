#include "app/core/luaobject.h"

#include "app/core/luafieldsreleaser.h"
#include "app/stdext/demangle.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <atomic>
#include <functional>
#include <typeinfo>

namespace {

std::atomic<LuaFieldsReleaser*> g_fieldsReleaser{ nullptr };

struct NameHash
{
    using is_transparent = void;
    size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>()(name); }
};

}

struct LuaObject::EventFields
{
    boost::unordered_flat_map<std::string, bool, NameHash, std::equal_to<>> names;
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
    if (!m_eventFields)
        m_eventFields.reset(new EventFields);
    auto it = m_eventFields->names.find(name);
    if (it != m_eventFields->names.end())
        it->second = present;
    else
        m_eventFields->names.emplace(std::string(name), present);
}

std::optional<bool> LuaObject::getEventField(std::string_view name) const
{
    if (!m_eventFields)
        return std::nullopt;
    auto it = m_eventFields->names.find(name);
    if (it == m_eventFields->names.end())
        return std::nullopt;
    return it->second;
}

std::string LuaObject::getClassName() const
{
    return stdext::demangle_type(typeid(*this).name());
}
