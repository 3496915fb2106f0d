// Every member of every class table of both registrations, called on nil, on
// an object of another class and on values that are no object: the outcome
// follows the member's type. Arguments are read last first, so a parameter
// that refuses nil fails before the object is looked at; without one the
// call is skipped with one warning and the default of its result. Then the
// game objects of the kit take hostile arguments in every position.

#include "bindingparameters.h"
#include "gamescripttest.h"

#include "app/core/eventdispatcher.h"
#include "game/objects/animatedtext.h"
#include "game/objects/attachedeffect.h"
#include "game/objects/effect.h"
#include "game/objects/item.h"
#include "game/kit/kitthing.h"
#include "game/creatures/localplayer.h"
#include "game/map/core/map.h"
#include "game/map/core/tile.h"
#include "game/map/widgets/uicreature.h"
#include "game/map/widgets/uieffect.h"
#include "game/map/widgets/uigraph.h"
#include "game/map/widgets/uiitem.h"
#include "game/map/widgets/uimap.h"
#include "game/map/widgets/uimapanchorlayout.h"
#include "game/map/widgets/uiminimap.h"
#include "game/map/widgets/uimissile.h"
#include "game/map/widgets/uiprogressrect.h"
#include "game/map/widgets/uisprite.h"
#include "game/objects/missile.h"
#include "game/creatures/monster.h"
#include "game/creatures/npc.h"
#include "game/creatures/paperdoll.h"
#include "game/creatures/player.h"
#include "game/objects/statictext.h"
#include "game/things/types/thingtype.h"
#include "script/luabinder.h"
#include "script/luatest.h"
#include "ui/layout/uianchorlayout.h"
#include "ui/layout/uigridlayout.h"
#include "ui/layout/uihorizontallayout.h"
#include "ui/layout/uiverticallayout.h"
#include "ui/manager/uimanager.h"
#include "ui/textedit/uitextedit.h"
#include "ui/widgets/uiqrcode.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

std::string trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The value type of a parameter or result: without const and reference.
std::string valueType(std::string type)
{
    type = trim(type);
    if (type.starts_with("const "))
        type = type.substr(6);
    if (type.ends_with("&"))
        type.pop_back();
    return trim(type);
}

struct Signature
{
    std::string result;
    std::vector<std::string> parameters;
};

Signature parse(const std::string& type)
{
    Signature out;
    out.result = valueType(type.substr(0, type.find(" (")));
    for (const std::string& parameter : qentest::bindingParameters(type))
        if (!trim(parameter).empty())
            out.parameters.push_back(valueType(parameter));
    return out;
}

// Parameter types whose conversion refuses nil.
bool refusesNil(const std::string& type)
{
    for (const char* prefix : { "std::vector<", "std::map<", "std::unordered_map<", "std::deque<", "std::list<" })
        if (type.starts_with(prefix))
            return true;
    return type == "Position" || type == "std::shared_ptr<KVMLNode>" || type == "Outfit" || type == "Light";
}

// The last parameter that refuses nil is the first one read; "" when none.
std::string firstRefusal(const Signature& signature)
{
    for (auto it = signature.parameters.rbegin(); it != signature.parameters.rend(); ++it)
        if (refusesNil(*it))
            return *it;
    return {};
}

// The script literal of the result a skipped call gives; "" for one the
// comparison leaves to the table check.
std::string defaultLiteral(const std::string& result)
{
    static const std::map<std::string, std::string> literals = {
        { "bool", "false" },
        { "std::string", "''" },
        { "std::string_view", "''" },
        { "Position", "nil" },
        { "TSize<int>", "{ width = -1, height = -1 }" },
        { "TRect<int>", "{ x = 0, y = 0, width = 0, height = 0 }" },
        { "TPoint<int>", "{ x = 0, y = 0 }" },
        { "Color", "{ r = 255, g = 255, b = 255, a = 255 }" },
        { "ThingList", "{}" },
    };
    if (const auto it = literals.find(result); it != literals.end())
        return it->second;
    if (result.starts_with("std::shared_ptr<"))
        return "nil";
    for (const char* prefix : { "std::vector<", "std::deque<", "std::list<", "std::map<", "boost::unordered" })
        if (result.starts_with(prefix))
            return "{}";
    return {};
}

bool isNumber(const std::string& type)
{
    static const std::set<std::string> numbers = { "int",   "unsigned int", "unsigned short", "unsigned char",      "signed char",
                                                   "short", "float",        "double",         "unsigned long long", "long long" };
    return numbers.contains(type);
}

// Members guarded on purpose beyond their parameter's conversion, with the
// type the guard names: the text read would take nil as "" and wipe the name.
const std::map<std::string, std::string> Guarded = {
    { "Creature.setNameShader", "std::string" },
};

class ClassSweep : public GameScriptTest
{
protected:
    // Calls table.name with what push leaves; the results stay on the stack
    // above the returned count.
    static ScriptOutcome call(const std::string& table, const std::string& name, const std::function<int()>& push)
    {
        lua_State* L = g_lua.getCurrentState();
        lua_getglobal(L, "pcall");
        lua_getglobal(L, table.c_str());
        lua_getfield(L, -1, name.c_str());
        lua_remove(L, -2);
        const int count = push();
        lua_call(L, count + 1, LUA_MULTRET);
        ScriptOutcome outcome;
        if (lua_toboolean(L, 1) == 0)
            outcome.error = lua_tostring(L, 2) ? lua_tostring(L, 2) : "?";
        outcome.results = lua_gettop(L) - 1;
        return outcome;
    }

    static bool hasTypedMembers(const std::string& table)
    {
        for (const auto& record : g_lua.getBindings())
            if (record.table == table && record.kind == LuaBinding::Kind::Function && record.name != "create" && !record.type.empty())
                return true;
        return false;
    }

    // One object of each class table a member can run on.
    static std::map<std::string, std::function<LuaObjectPtr()>> liveObjects()
    {
        return {
            { "AttachableObject", [] { return std::make_shared<Tile>(Position(100, 100, 7)); } },
            { "Thing", [] { return Item::create(100); } },
            { "Item", [] { return Item::create(100); } },
            { "KitThing", [] { return std::make_shared<KitThing>(100); } },
            { "Creature", [] { return std::make_shared<Monster>(); } },
            { "Monster", [] { return std::make_shared<Monster>(); } },
            { "Npc", [] { return std::make_shared<Npc>(); } },
            { "Player", [] { return std::make_shared<Player>(); } },
            { "LocalPlayer", [] { return std::make_shared<LocalPlayer>(); } },
            { "Effect", [] { return Effect::create(); } },
            { "Missile", [] { return Missile::create(); } },
            { "ThingType", [] { return std::make_shared<ThingType>(); } },
            { "StaticText", [] { return StaticText::create(); } },
            { "AnimatedText", [] { return AnimatedText::create(); } },
            { "AttachedEffect", [] { return AttachedEffect::create(100, ThingCategoryItem); } },
            { "Paperdoll", [] { return std::make_shared<Paperdoll>(1, 100); } },
            { "Tile", [] { return std::make_shared<Tile>(Position(100, 100, 7)); } },
        };
    }
};

TEST_F(ClassSweep, NilForeignAndNonObjectsFollowTheSignature)
{
    lua_State* L = g_lua.getCurrentState();
    const LuaObjectPtr thingType = std::make_shared<ThingType>();
    const LuaObjectPtr item = Item::create(100);
    std::set<std::string> classes;
    for (const auto& record : g_lua.getBindings())
        if (record.kind == LuaBinding::Kind::Class)
            classes.insert(record.table);

    // Each stands where the object goes.
    struct Object
    {
        const char* what;
        std::function<void(const std::string& table)> push;
        const char* scriptType;
    };
    const Object objects[] = {
        { "nil", [L](const std::string&) { lua_pushnil(L); }, nullptr },
        { "other class", [&](const std::string& table) { g_lua.pushObject(table == "ThingType" || table == "LuaObject" ? item : thingType); }, nullptr },
        { "number", [L](const std::string&) { lua_pushnumber(L, 7); }, "number" },
        { "table", [L](const std::string&) { lua_newtable(L); }, "table" },
        { "foreign userdata", [L](const std::string&) { lua_getglobal(L, "io"); lua_getfield(L, -1, "stdout"); lua_remove(L, -2); }, "userdata" },
    };

    std::set<std::string> swept;
    for (const auto& record : g_lua.getBindings()) {
        if (record.kind != LuaBinding::Kind::Function || !classes.contains(record.table) || record.name == "create" || record.type.empty())
            continue;
        const Signature signature = parse(record.type);
        const auto guard = Guarded.find(record.table + "." + record.name);
        const std::string refusal = guard != Guarded.end() ? guard->second : firstRefusal(signature);
        const std::string expected = defaultLiteral(signature.result);
        SCOPED_TRACE(record.table + "." + record.name + " " + record.type);
        for (const Object& object : objects) {
            // Every object is a LuaObject: only the non-objects miss there.
            if (record.declaringClass == "LuaObject" && !object.scriptType && std::string_view(object.what) != "nil")
                continue;
            SCOPED_TRACE(object.what);
            LogCapture log;
            const ScriptOutcome outcome = call(record.table, record.name, [&] {
                object.push(record.table);
                for (size_t i = 0; i < signature.parameters.size(); ++i)
                    lua_pushnil(L);
                return static_cast<int>(signature.parameters.size()) + 1;
            });
            // Ends the capture, so a failure below is printed.
            const std::string logged = log.text();
            if (!outcome.error.empty()) {
                EXPECT_TRUE(outcome.error.starts_with("C++ call failed: ")) << outcome.error;
            }
            if (!refusal.empty()) {
                const std::string name = refusal.substr(0, refusal.find('<'));
                EXPECT_NE(outcome.error.find("attempt to cast a 'nil' lua value to '" + name), std::string::npos) << outcome.error;
            } else if (object.scriptType) {
                EXPECT_NE(outcome.error.find(std::string("attempt to cast a '") + object.scriptType + "' lua value to 'std::shared_ptr<"
                                             + record.declaringClass + ">'"),
                          std::string::npos)
                    << outcome.error;
            } else {
                EXPECT_EQ(outcome.error, "");
                EXPECT_EQ(occurrences(logged, luabinder::NilObjectWarning), 1u) << logged;
                EXPECT_EQ(outcome.results, signature.result == "void" ? 0 : 1);
                if (outcome.results == 1 && !expected.empty()) {
                    EXPECT_TRUE(luaDeepEqual(L, 2, expected));
                } else if (outcome.results == 1 && isNumber(signature.result)) {
                    EXPECT_EQ(lua_tonumber(L, 2), 0);
                } else if (outcome.results == 1) {
                    EXPECT_TRUE(lua_isnumber(L, 2) ? lua_tonumber(L, 2) == 0 : lua_istable(L, 2)) << lua_typename(L, lua_type(L, 2));
                }
            }
            lua_settop(L, 0);
        }
        swept.insert(record.table);
    }
    // Every class table with members of its own was reached.
    for (const auto& table : classes)
        EXPECT_EQ(swept.contains(table), hasTypedMembers(table)) << table;
    EXPECT_GT(swept.size(), 40u);
}

// Members that leave the object in a state the sweep cannot undo on its own.
const std::set<std::string> Untouched = {
    "Thing.destroy", "Item.destroy", "Creature.destroy",
};

// Each live object takes every hostile value in each argument position, the
// others 1; answers the tables swept.
std::set<std::string> sweepLive(const std::map<std::string, std::function<LuaObjectPtr()>>& objects,
                                const std::function<GameScriptTest::ScriptOutcome(const std::string&, const std::string&, const std::function<int()>&)>& call)
{
    lua_State* L = g_lua.getCurrentState();
    const std::pair<const char*, std::function<void()>> values[] = {
        { "nil", [L] { lua_pushnil(L); } },
        { "NaN", [L] { lua_pushnumber(L, std::numeric_limits<double>::quiet_NaN()); } },
        { "inf", [L] { lua_pushnumber(L, std::numeric_limits<double>::infinity()); } },
        { "-inf", [L] { lua_pushnumber(L, -std::numeric_limits<double>::infinity()); } },
        { "1e20", [L] { lua_pushnumber(L, 1e20); } },
        { "-1e20", [L] { lua_pushnumber(L, -1e20); } },
        { "2^31", [L] { lua_pushnumber(L, 2147483648.0); } },
        { "2^53", [L] { lua_pushnumber(L, 9007199254740992.0); } },
        { "text with a zero byte", [L] { lua_pushlstring(L, "a\0b", 3); } },
        { "destroyed widget", [] { const auto gone = std::make_shared<UIWidget>(); gone->destroy(); g_lua.pushObject(gone); } },
        { "table", [L] { lua_newtable(L); } },
        { "foreign userdata", [L] { lua_getglobal(L, "io"); lua_getfield(L, -1, "stdout"); lua_remove(L, -2); } },
        { "other class", [] { g_lua.pushObject(std::make_shared<ThingType>()); } },
        { "item", [] { g_lua.pushObject(Item::create(100)); } },
    };
    std::set<std::string> swept;
    for (const auto& record : g_lua.getBindings()) {
        const auto made = objects.find(record.table);
        if (made == objects.end() || record.kind != LuaBinding::Kind::Function || record.name == "create" || record.type.empty()
            || Untouched.contains(record.table + "." + record.name))
            continue;
        const Signature signature = parse(record.type);
        SCOPED_TRACE(record.table + "." + record.name + " " + record.type);
        // Without parameters the hostile value is a surplus argument.
        const size_t count = std::max<size_t>(signature.parameters.size(), 1);
        for (size_t at = 0; at < count; ++at) {
            for (const auto& [what, push] : values) {
                SCOPED_TRACE(std::string(what) + " as argument " + std::to_string(at + 1));
                const LuaObjectPtr object = made->second();
                LogCapture log;
                const auto outcome = call(record.table, record.name, [&] {
                    g_lua.pushObject(object);
                    for (size_t i = 0; i < count; ++i) {
                        if (i == at)
                            push();
                        else
                            lua_pushnumber(L, 1);
                    }
                    return static_cast<int>(count) + 1;
                });
                log.text(); // ends the capture, so a failure below is printed
                // A cast error or the engine's own refusal, both passed on as a
                // failed engine call.
                if (!outcome.error.empty()) {
                    EXPECT_TRUE(outcome.error.starts_with("C++ call failed: ")) << outcome.error.substr(0, 300);
                }
                lua_settop(L, 0);
                // Widgets end when destroyed, not when dropped: one that took
                // a child holds it and is held back by it.
                if (const auto widget = std::dynamic_pointer_cast<UIWidget>(object); widget && !widget->isDestroyed())
                    widget->destroy();
            }
        }
        swept.insert(record.table);
    }
    EXPECT_EQ(g_lua.stackSize(), 0);
    return swept;
}

TEST_F(ClassSweep, LiveObjectsTakeHostileArgumentsInEveryPosition)
{
    g_map.init();
    const auto objects = liveObjects();
    const std::set<std::string> swept = sweepLive(objects, &ClassSweep::call);
    for (const auto& [table, make] : objects)
        EXPECT_EQ(swept.contains(table), hasTypedMembers(table)) << table;
    g_map.shutdown();
}

TEST_F(ClassSweep, LiveWidgetsTakeHostileArgumentsInEveryPosition)
{
    g_dispatcher.init();
    g_ui.init();
    const std::map<std::string, std::function<LuaObjectPtr()>> widgets = {
        { "UIWidget", [] { return std::make_shared<UIWidget>(); } },
        { "UITextEdit", [] { return std::make_shared<UITextEdit>(); } },
        { "UIQrCode", [] { return std::make_shared<UIQrCode>(); } },
        { "UIItem", [] { return std::make_shared<UIItem>(); } },
        { "UIEffect", [] { return std::make_shared<UIEffect>(); } },
        { "UIMissile", [] { return std::make_shared<UIMissile>(); } },
        { "UISprite", [] { return std::make_shared<UISprite>(); } },
        { "UICreature", [] { return std::make_shared<UICreature>(); } },
        { "UIMinimap", [] { return std::make_shared<UIMinimap>(); } },
        { "UIProgressRect", [] { return std::make_shared<UIProgressRect>(); } },
        { "UIGraph", [] { return std::make_shared<UIGraph>(); } },
        { "UIMap", [] { return std::make_shared<UIMap>(); } },
        // A layout lays out the widget it is made for.
        { "UILayout", [] { return std::make_shared<UIVerticalLayout>(std::make_shared<UIWidget>()); } },
        { "UIBoxLayout", [] { return std::make_shared<UIVerticalLayout>(std::make_shared<UIWidget>()); } },
        { "UIVerticalLayout", [] { return std::make_shared<UIVerticalLayout>(std::make_shared<UIWidget>()); } },
        { "UIHorizontalLayout", [] { return std::make_shared<UIHorizontalLayout>(std::make_shared<UIWidget>()); } },
        { "UIGridLayout", [] { return std::make_shared<UIGridLayout>(std::make_shared<UIWidget>()); } },
        { "UIAnchorLayout", [] { return std::make_shared<UIAnchorLayout>(std::make_shared<UIWidget>()); } },
        { "UIMapAnchorLayout", [] { return std::make_shared<UIMapAnchorLayout>(std::make_shared<UIWidget>()); } },
    };
    const std::set<std::string> swept = sweepLive(widgets, &ClassSweep::call);
    for (const auto& [table, make] : widgets)
        EXPECT_EQ(swept.contains(table), hasTypedMembers(table)) << table;
    g_lua.collectGarbage();
    for (int pass = 0; pass < 4; ++pass)
        g_dispatcher.poll();
    g_ui.terminate();
    g_dispatcher.poll();
}

} // namespace
