#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class LuaObject;
using LuaObjectPtr = std::shared_ptr<LuaObject>;

// Base of every engine object that scripts can see. It holds only plain
// data: the registry reference of its script field table (made by the script
// host on the first store), the cache of which handler fields ("on...") have
// a handler, and its shared-from-this. The script-side operations over it
// live with the script host (script/luaobject.h).
class LuaObject : public std::enable_shared_from_this<LuaObject>
{
public:
    LuaObject() = default;
    // A copy is a new script identity: no field table, no handler names.
    LuaObject(const LuaObject&) noexcept : std::enable_shared_from_this<LuaObject>() {}
    LuaObject& operator=(const LuaObject&) noexcept { return *this; }
    virtual ~LuaObject();

    std::string getClassName() const;

    // The field table's reference when it belongs to the script state
    // `stateId`, else -1: a reference of a closed state means nothing in a
    // later one.
    int getFieldsTableRef(uint32_t stateId) const { return stateId != 0 && m_fieldsState == stateId ? m_fieldsRef : -1; }
    int getFieldsTableRef() const { return m_fieldsRef; }
    uint32_t getFieldsTableState() const { return m_fieldsState; }
    // Takes a new table's reference; an older one of a closed state is dropped.
    void setFieldsTableRef(int ref, uint32_t stateId);
    // Hands the table to the installed releaser (at once on the script
    // thread, else through g_dispatcher).
    void releaseLuaFieldsTable();

    // A field table or handler names: what a script left on the object.
    bool hasScriptState() const { return m_fieldsRef != -1 || m_eventFields; }

    // Handler names ("on...") mapped to whether a handler is there; nullopt
    // for a name not seen yet.
    void setEventField(std::string_view name, bool present);
    std::optional<bool> getEventField(std::string_view name) const;
    // Moves on whenever any object's name gains a handler: an absence seen
    // at one count still holds while the count stays.
    static uint32_t eventFieldsGeneration();

    // Raise the script handler under the field; defined with the script host
    // (script/luaobjectfield.h), so only script-aware sources call them.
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

protected:
    // For classes whose every object gets handler names (a creature gets
    // about ten): they fill `room`, a buffer inside the object aligned like a
    // pointer, before any heap block. Called in the constructor, before the
    // first name; the destructor of the room's owner hands it back.
    void useEventFieldRoom(void* room, size_t size);
    void releaseEventFieldRoom(const void* room);

private:
    struct EventFields;
    struct EventFieldsDeleter
    {
        void operator()(EventFields* fields) const;
    };

    int m_fieldsRef{ -1 };
    uint32_t m_fieldsState{ 0 };
    // Made on the first handler name: most objects never get one.
    std::unique_ptr<EventFields, EventFieldsDeleter> m_eventFields;
};
