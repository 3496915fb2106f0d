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

    // Raising script fields of the object (script/luaobjectfield.h).
    // luaCallLuaField leaves the results on the stack and gives their count,
    // -1 when the field is nil or the object is not yet owned.
    template<typename... T>
    int luaCallLuaField(std::string_view field, const T&... args);
    // R = void: results dropped, and a name found missing once is skipped
    // until a script assigns it. R = bool or std::string: the last result.
    template<typename R = void, typename... T>
    R callLuaField(std::string_view field, const T&... args);

    LuaObjectPtr asLuaObject() { return shared_from_this(); }
    // Owners of the object, script userdata included, without the query's
    // own; std::bad_weak_ptr when it has none.
    int ownerCount() const { return static_cast<int>(shared_from_this().use_count()) - 1; }

private:
    void createFieldsTableIfNeeded();

    int m_fieldsRef{ -1 };
    boost::unordered_flat_map<std::string, bool> m_eventFields;
};
