#pragma once

#include "script/declarations.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Base of every engine object that scripts can see. Scripts may store their
// own fields on any object; they live in a table of the script state that the
// object holds by a registry reference.
class LuaObject : public std::enable_shared_from_this<LuaObject>
{
public:
    LuaObject() = default;
    // A copy is a new script identity: no field table, no handler names.
    LuaObject(const LuaObject&) : std::enable_shared_from_this<LuaObject>() {}
    LuaObject& operator=(const LuaObject&) { return *this; }
    virtual ~LuaObject();

    // Pops the value on the top into the field table under the key.
    void luaSetField(std::string_view key);
    // Pushes the value under the key (nil without a field table).
    void getLuaField(std::string_view key);
    bool hasLuaField(std::string_view key) const;
    void clearLuaField(std::string_view key);
    // Pushes the field table, nil when the object has none.
    void getLuaFieldsTable();
    void releaseLuaFieldsTable();
    int getFieldsTableRef() const { return m_fieldsRef; }

    // Names of handler fields ("on...") assigned by scripts, mapped to
    // whether a handler is there.
    void setEventField(std::string_view name, bool present);
    std::optional<bool> getEventField(std::string_view name) const;

    std::string getClassName() const;

    // Calls the script field with the object and the values (script/luaobjectfield.h):
    // the number of results left on the stack, -1 without such a field or
    // while the object is still being constructed.
    template<typename... T>
    int luaCallLuaField(std::string_view field, const T&... values);

    LuaObjectPtr asLuaObject() { return shared_from_this(); }
    // Owners of the object, script userdata included, without the query's
    // own; std::bad_weak_ptr when it has none.
    int ownerCount() const { return static_cast<int>(shared_from_this().use_count()) - 1; }

private:
    void createFieldsTableIfNeeded();

    int m_fieldsRef{ -1 };
    boost::unordered_flat_map<std::string, bool> m_eventFields;
};
