#include "script/luaobject.h"

#include "app/core/eventdispatcher.h"
#include "app/stdext/demangle.h"
#include "app/stdext/thread.h"
#include "script/luainterface.h"

#include <typeinfo>

LuaObject::~LuaObject()
{
    // The state belongs to the script thread: an object released elsewhere
    // (a GL object dropped on the main thread) hands its table back there.
    const int scriptThread = g_luaThreadId.load(std::memory_order_relaxed);
    if (m_fieldsRef != -1 && scriptThread >= 0 && scriptThread != static_cast<int16_t>(stdext::get_thread_id())) {
        g_dispatcher.addEvent([ref = m_fieldsRef] { g_lua.unref(ref); });
        m_fieldsRef = -1;
        return;
    }
    releaseLuaFieldsTable();
}

void LuaObject::createFieldsTableIfNeeded()
{
    if (m_fieldsRef != -1)
        return;
    g_lua.newTable();
    m_fieldsRef = g_lua.ref();
}

void LuaObject::luaSetField(std::string_view key)
{
    createFieldsTableIfNeeded();
    g_lua.getRef(m_fieldsRef);
    g_lua.insert(-2);
    g_lua.setField(key, -2);
    g_lua.pop(1);
}

void LuaObject::getLuaField(std::string_view key)
{
    if (m_fieldsRef == -1) {
        g_lua.pushNil();
        return;
    }
    g_lua.getRef(m_fieldsRef);
    g_lua.getField(key, -1);
    g_lua.remove(-2);
}

bool LuaObject::hasLuaField(std::string_view key) const
{
    if (m_fieldsRef == -1)
        return false;
    g_lua.getRef(m_fieldsRef);
    g_lua.getField(key, -1);
    const bool present = !g_lua.isNil(-1);
    g_lua.pop(2);
    return present;
}

void LuaObject::clearLuaField(std::string_view key)
{
    g_lua.pushNil();
    luaSetField(key);
}

void LuaObject::getLuaFieldsTable()
{
    if (m_fieldsRef == -1)
        g_lua.pushNil();
    else
        g_lua.getRef(m_fieldsRef);
}

void LuaObject::releaseLuaFieldsTable()
{
    if (m_fieldsRef == -1)
        return;
    g_lua.unref(m_fieldsRef);
    m_fieldsRef = -1;
}

void LuaObject::setEventField(std::string_view name, bool present)
{
    m_eventFields.insert_or_assign(std::string(name), present);
}

std::optional<bool> LuaObject::getEventField(std::string_view name) const
{
    auto it = m_eventFields.find(std::string(name));
    if (it == m_eventFields.end())
        return std::nullopt;
    return it->second;
}

std::string LuaObject::getClassName() const
{
    return stdext::demangle_type(typeid(*this).name());
}
