// The registered script API against the committed lists of tables, classes
// and binding rows (tests/data/script_api/, made by tools/extract_script_api.py).
//
// A table in Checked must match its lists exactly. A registered table that is
// still bound by hand stands in Pending and is reported skipped; one in neither
// set fails, so every new registration has to join one of them.

#include "apilistfields.h"
#include "script/api/framework/applicationapi.h"
#include "script/api/game/gameapi.h"
#include "script/luainterface.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr const char* GlobalEnvironment = "(globals)";

const std::set<std::string> Checked = {
    GlobalEnvironment, "g_platform", "g_app",      "g_crypt",   "g_clock",       "g_configs",     "Config",
    "g_logger",        "LoginHttp",  "g_http",     "g_modules", "g_dispatcher",  "g_resources",   "g_stats",
    "g_proxy",         "Module",     "Event",      "ScheduledEvent", "g_window", "g_mouse",       "g_graphics",
    "g_atlas",         "g_textures", "g_fonts",    "g_shaders", "ShaderProgram", "PainterShaderProgram",
    "Server",          "Connection", "Protocol",   "InputMessage", "OutputMessage",
    "g_ui",            "g_html",     "UIWidget",   "UILayout",  "UIBoxLayout",   "UIVerticalLayout",
    "UIHorizontalLayout", "UIGridLayout", "UIAnchorLayout", "UITextEdit", "UIQrCode", "UIParticles",
    "g_particles",     "ParticleEffectType", "SoundSource",
    "CombinedSoundSource", "StreamSoundSource", "SoundEffect", "SoundChannel",
    // The client's singletons and game object classes.
    "g_things",        "g_sprites",  "g_spriteAppearances", "g_game", "g_gameConfig", "g_client", "g_sounds",
    "ProtocolGame",    "AttachableObject", "Thing", "Creature", "ThingType", "Item", "Effect", "Missile",
    "StaticText",      "AnimatedText", "Player", "Npc", "Monster", "LocalPlayer",
    // Map, imagery, effects, paperdolls, tiles, containers and the game widgets.
    "g_map",           "g_mapImagery", "g_mapImageryStore", "g_minimap", "g_satelliteMap", "g_attachedEffects",
    "g_paperdolls",    "AttachedEffect", "Paperdoll", "Tile", "Container", "UIItem", "UIEffect", "UIMissile",
    "UISprite",        "UICreature", "UIMap", "UIMinimap", "UIProgressRect", "UIGraph", "UIMapAnchorLayout",
    // The product's native services.
    "g_qen",
};

// Registered, still bound by hand or only in part.
const std::set<std::string> Pending = {};

// Listed names of checked tables whose engine side comes with another piece
// of work: reported, not failed, until they are bound; bound, they must leave
// this list.
const std::map<std::string, std::string> Awaiting = {};

// Functions bound with another type or declaring class than their row
// gives, on purpose, each with its reason.
struct TypeChange
{
    std::string type;
    const char* reason;
    std::string declaringClass = {};
};

constexpr const char* EnumNumber = "the enumeration crosses as its number; the engine keeps it as the byte or word it checks";
constexpr const char* ReceivedBytes =
    "a long session receives more than 2^31 bytes: the count keeps its 32 unsigned bits, where the row's int would turn negative";
constexpr const char* CoinAmount = "the coin transfer writes a 32-bit amount: a transfer above 65535 coins keeps its value";
constexpr const char* GameRecord = "the record is declared inside Game; its table form is the listed one";
constexpr const char* VipRecord =
    "each entry is a record pushed as the listed six-element array, keyed by the server's unsigned 32-bit id, which the row's int would turn negative from 2^31";
constexpr const char* Inherited = "the engine declares the member in Thing and Item inherits it unchanged";
constexpr const char* ThingWidget = "the engine declares the member in UIThingWidget, the base the effect and missile widgets share";
constexpr const char* PositionHash = "the map hashes positions with the standard hash declared for Position";
constexpr const char* TileArray = "an array either way; the map collects the tiles in a vector";
constexpr const char* ThingStack = "a tile keeps its first things inside itself; a script gets the same array of things";

const std::map<std::string, TypeChange> TypeChanges = {
    { "Item.getClothSlot", { "", Inherited, "Thing" } },
    { "Item.getCyclopediaType", { "", Inherited, "Thing" } },
    { "Item.getImbueSlots", { "", Inherited, "Thing" } },
    { "Item.getMinimumLevel", { "", Inherited, "Thing" } },
    { "Item.getProficiencyId", { "", Inherited, "Thing" } },
    { "Item.getRestrictVocation", { "", Inherited, "Thing" } },
    { "Item.getWeaponType", { "", Inherited, "Thing" } },
    { "Item.hasClockExpire", { "", Inherited, "Thing" } },
    { "Item.hasExpire", { "", Inherited, "Thing" } },
    { "Item.hasExpireStop", { "", Inherited, "Thing" } },
    { "Item.hasWearOut", { "", Inherited, "Thing" } },
    { "Tile.getThings", { "ThingList ()", ThingStack } },
    { "UIEffect.isVirtual", { "", ThingWidget, "UIThingWidget" } },
    { "UIEffect.setVirtual", { "", ThingWidget, "UIThingWidget" } },
    { "UIMissile.isVirtual", { "", ThingWidget, "UIThingWidget" } },
    { "UIMissile.setVirtual", { "", ThingWidget, "UIThingWidget" } },
    { "g_map.findItemsById", { "boost::unordered_flat_map<Position, std::shared_ptr<Item>> (unsigned short, unsigned int)", PositionHash } },
    { "g_map.getTiles", { "std::vector<std::shared_ptr<Tile>> (signed char)", TileArray } },
    { "g_game.transferCoins", { "void (std::string_view, unsigned int)", CoinAmount } },
    { "g_game.getRecivedPacketsSize", { "unsigned int ()", ReceivedBytes } },
    { "g_game.getUnjustifiedPoints", { "Game::UnjustifiedPoints ()", GameRecord } },
    { "g_game.getVips", { "boost::unordered_flat_map<unsigned int, Game::Vip> ()", VipRecord } },
    { "g_game.sendCyclopediaHouseAuction", { "void (unsigned char, unsigned int, unsigned int, unsigned long long, std::string_view)", EnumNumber } },
};

// Stored by the registration itself rather than listed per table.
const std::set<std::string> AlwaysAllowed = { "create", "getFieldsTable", "getSandbox" };

struct ApiTable
{
    std::string section;
    std::string kind;
    std::string name;
    std::string base;
    std::vector<std::string> names;
};

// Parameter names in test output, without printing the bytes of the record.
void PrintTo(const ApiTable& table, std::ostream* out) { *out << table.name; }

struct ApiRow
{
    std::string table;
    std::string declaringClass;
    std::string type;
    std::vector<std::string> names;
};

using apilist::split;

std::vector<std::vector<std::string>> readTsv(const char* file)
{
    std::ifstream in(std::string(QEN_TEST_DATA_DIR) + "/script_api/" + file);
    std::vector<std::vector<std::string>> lines;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            lines.push_back(split(line, '\t'));
    return lines;
}

const std::vector<ApiTable>& tables()
{
    static const std::vector<ApiTable> all = [] {
        std::vector<ApiTable> out;
        for (auto& cells : readTsv("tables.tsv")) {
            cells.resize(5);
            out.push_back({ cells[0], cells[1], cells[1] == "global" ? GlobalEnvironment : cells[2], cells[3],
                            cells[4].empty() ? std::vector<std::string>{} : split(cells[4], ',') });
        }
        return out;
    }();
    return all;
}

const std::vector<ApiRow>& rows()
{
    static const std::vector<ApiRow> all = [] {
        std::vector<ApiRow> out;
        for (auto& cells : readTsv("rows.tsv")) {
            cells.resize(5);
            out.push_back({ cells[1].empty() ? GlobalEnvironment : cells[1], cells[2], cells[3], split(cells[4], ',') });
        }
        return out;
    }();
    return all;
}

// The listed type in this platform's spelling: the flat hash map is Boost's.
std::string platformType(std::string type)
{
    const std::string_view from = "phmap::flat_hash_map";
    for (size_t at; (at = type.find(from)) != std::string::npos;)
        type.replace(at, from.size(), "boost::unordered_flat_map");
    return type;
}

// One type without its top-level const and reference: what the call adapter
// converts. Nested types keep their spelling.
std::string decayed(std::string type)
{
    const auto trim = [&] {
        while (!type.empty() && type.back() == ' ')
            type.pop_back();
        while (!type.empty() && type.front() == ' ')
            type.erase(0, 1);
    };
    trim();
    if (type.ends_with("&"))
        type.pop_back();
    trim();
    if (type.starts_with("const "))
        type.erase(0, 6);
    if (type.ends_with(" const"))
        type.erase(type.size() - 6);
    trim();
    return type;
}

// "R (P1, P2) const" as the script boundary sees it: the result and each
// parameter decayed; the member's own constness plays no part there. Views,
// widths and container kinds stay as written.
struct BoundaryType
{
    std::string result;
    std::vector<std::string> parameters;

    static BoundaryType of(const std::string& type)
    {
        BoundaryType out;
        const size_t open = type.find(" (");
        const size_t close = type.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) {
            out.result = type;
            return out;
        }
        out.result = decayed(type.substr(0, open));
        int depth = 0;
        std::string current;
        for (size_t i = open + 2; i < close; ++i) {
            const char c = type[i];
            depth += (c == '<' || c == '(') ? 1 : (c == '>' || c == ')') ? -1 : 0;
            if (c == ',' && depth == 0) {
                out.parameters.push_back(decayed(current));
                current.clear();
            } else {
                current += c;
            }
        }
        if (!decayed(current).empty() || !out.parameters.empty())
            out.parameters.push_back(decayed(current));
        return out;
    }

    std::string text() const
    {
        std::string out = result + " (";
        for (size_t i = 0; i < parameters.size(); ++i)
            out += (i ? ", " : "") + parameters[i];
        return out + ")";
    }

    // The adapter lists' spelling: an object parameter by its class name, the
    // object of a method first.
    std::string adapterText(const std::string& objectClass) const
    {
        BoundaryType adapter = *this;
        for (auto& parameter : adapter.parameters)
            if (parameter.starts_with("std::shared_ptr<") && parameter.ends_with(">"))
                parameter = parameter.substr(16, parameter.size() - 17);
        if (!objectClass.empty())
            adapter.parameters.insert(adapter.parameters.begin(), objectClass);
        return adapter.text();
    }
};

std::string boundaryType(const std::string& type) { return BoundaryType::of(type).text(); }

std::string recordTable(const LuaBinding& binding) { return binding.table.empty() ? GlobalEnvironment : binding.table; }

bool isCreation(const LuaBinding& binding) { return binding.kind != LuaBinding::Kind::Function; }

// A fresh state as the program makes it: the framework, then the client.
void registerBoth()
{
    g_lua.init();
    script::registerFrameworkApi();
    script::registerGameApi();
}

class ScriptApiConformance : public ::testing::TestWithParam<ApiTable>
{
protected:
    static void SetUpTestSuite()
    {
        registerBoth();
    }
    static void TearDownTestSuite() { g_lua.terminate(); }

    static bool isRegistered(const std::string& table)
    {
        if (table == GlobalEnvironment)
            return true;
        const auto& records = g_lua.getBindings();
        return std::any_of(records.begin(), records.end(), [&](const LuaBinding& b) { return isCreation(b) && b.table == table; });
    }

    // Pushes the table scripts see under the name (the globals for the environment).
    static void pushTable(const std::string& table)
    {
        if (table == GlobalEnvironment)
            lua_pushvalue(g_lua.getCurrentState(), LUA_GLOBALSINDEX);
        else
            g_lua.getGlobal(table);
    }
};

TEST_P(ScriptApiConformance, MatchesItsLists)
{
    const ApiTable& listed = GetParam();
    if (!Checked.contains(listed.name)) {
        ASSERT_FALSE(isRegistered(listed.name) && !Pending.contains(listed.name))
            << listed.name << " is registered but neither checked nor pending";
        if (!isRegistered(listed.name))
            GTEST_SKIP() << listed.name << ": not registered";
        // Say what is still missing, for the issue that finishes the table.
        std::string missing;
        pushTable(listed.name);
        for (const auto& name : listed.names) {
            lua_getfield(g_lua.getCurrentState(), -1, name.c_str());
            if (!lua_iscfunction(g_lua.getCurrentState(), -1))
                missing += " " + name;
            g_lua.pop();
        }
        g_lua.pop();
        GTEST_SKIP() << listed.name << ": registered, not yet bound by its typed rows; unbound:" << (missing.empty() ? " none" : missing);
    }
    lua_State* L = g_lua.getCurrentState();
    const auto& records = g_lua.getBindings();

    std::set<std::string> names(listed.names.begin(), listed.names.end());
    std::map<std::string, const ApiRow*> rowOf;
    // The environment's rows also hold the game's free functions: only the
    // listed names count there.
    for (const auto& row : rows())
        if (row.table == listed.name)
            for (const auto& name : row.names) {
                if (listed.name == GlobalEnvironment && !names.contains(name))
                    continue;
                rowOf[name] = &row;
                names.insert(name);
            }

    // Made once, before anything is stored into it; a class after its base.
    size_t created = records.size();
    if (listed.name != GlobalEnvironment) {
        int creations = 0;
        for (size_t i = 0; i < records.size(); ++i)
            if (isCreation(records[i]) && records[i].table == listed.name) {
                ++creations;
                created = std::min(created, i);
            }
        ASSERT_EQ(creations, 1) << listed.name << " made " << creations << " times";
        for (size_t i = 0; i < created; ++i)
            EXPECT_FALSE(!isCreation(records[i]) && records[i].table == listed.name) << records[i].name << " stored before its table";
        if (listed.kind == "class") {
            EXPECT_EQ(records[created].kind, LuaBinding::Kind::Class);
            EXPECT_EQ(records[created].declaringClass, listed.base) << "base of " << listed.name;
            const auto base = std::find_if(records.begin(), records.end(),
                                           [&](const LuaBinding& b) { return isCreation(b) && b.table == listed.base; });
            if (listed.base != "LuaObject") {
                EXPECT_LT(base - records.begin(), static_cast<ptrdiff_t>(created)) << listed.base << " made after " << listed.name;
            }
            // The look-up chains continue in the base's tables.
            for (const std::string_view suffix : { "", "_fieldmethods" }) {
                const std::string derived = listed.name + std::string(suffix);
                const std::string base = listed.base + std::string(suffix);
                g_lua.getGlobal(derived);
                ASSERT_TRUE(lua_getmetatable(L, -1)) << derived << " has no chain";
                lua_getfield(L, -1, "__index");
                g_lua.getGlobal(base);
                EXPECT_TRUE(lua_rawequal(L, -1, -2)) << derived << " is not chained to " << base;
                lua_pop(L, 4);
            }
        }
    }

    pushTable(listed.name);
    ASSERT_TRUE(lua_istable(L, -1)) << listed.name;
    for (const auto& name : names) {
        const std::string qualified = listed.name == GlobalEnvironment ? name : listed.name + "." + name;
        lua_getfield(L, -1, name.c_str());
        const bool native = lua_iscfunction(L, -1);
        lua_pop(L, 1);
        if (const auto awaiting = Awaiting.find(qualified); awaiting != Awaiting.end()) {
            EXPECT_FALSE(native) << qualified << " is bound now: take it out of Awaiting";
            if (!native)
                std::cout << "[ note ] " << qualified << " awaits " << awaiting->second << "\n";
            continue;
        }
        lua_pushstring(L, name.c_str());
        lua_rawget(L, -2);
        EXPECT_TRUE(native && lua_iscfunction(L, -1)) << listed.name << "." << name << " is no C function";
        lua_pop(L, 1);

        std::vector<const LuaBinding*> stores;
        for (const auto& record : records)
            if (!isCreation(record) && recordTable(record) == listed.name && record.name == name)
                stores.push_back(&record);
        ASSERT_EQ(stores.size(), 1u) << listed.name << "." << name << " stored " << stores.size() << " times";
        if (const auto row = rowOf.find(name); row != rowOf.end()) {
            const std::string rowType = boundaryType(platformType(row->second->type));
            const auto change = TypeChanges.find(qualified);
            const bool typeChanged = change != TypeChanges.end() && !change->second.type.empty();
            const bool classChanged = change != TypeChanges.end() && !change->second.declaringClass.empty();
            EXPECT_EQ(stores[0]->declaringClass, classChanged ? change->second.declaringClass : row->second->declaringClass) << qualified;
            EXPECT_EQ(boundaryType(stores[0]->type), typeChanged ? boundaryType(change->second.type) : rowType) << qualified;
            if (typeChanged) {
                EXPECT_NE(boundaryType(change->second.type), rowType) << qualified << " matches its row: take it out of TypeChanges";
                // The accepted differences, listed by a run of the test.
                std::cout << "[ note ] " << qualified << ": bound as '" << boundaryType(change->second.type) << "', its row '"
                          << rowType << "': " << change->second.reason << "\n";
            }
            if (classChanged) {
                EXPECT_NE(change->second.declaringClass, row->second->declaringClass) << qualified << " matches its row's class";
            }
        }
    }

    // Nothing native beyond the lists (the environment also holds the standard library).
    if (listed.name != GlobalEnvironment) {
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1)) {
                const std::string key = lua_tostring(L, -2);
                EXPECT_TRUE(names.contains(key) || AlwaysAllowed.contains(key)) << listed.name << "." << key << " is not listed";
            }
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    EXPECT_EQ(g_lua.stackSize(), 0);
}

// The adapter lists name the same functions once more, by their adapter
// types. Where one disagrees with the typed row of the function, the row
// holds (it is the function's own listing) and the disagreement is reported;
// MatchesItsLists holds the registration to the row. A function the rows
// leave out (a class's factory) is held to its adapter entry.
TEST(ScriptApiConformanceSet, AdapterListsAgreeWithTheRowsOrTheRowsHold)
{
    registerBoth();
    std::map<std::string, const ApiRow*> rowOf;
    std::map<std::string, std::string> kindOf;
    for (const auto& table : tables())
        kindOf[table.name] = table.kind;
    for (const auto& row : rows())
        for (const auto& name : row.names)
            rowOf[row.table == GlobalEnvironment ? name : row.table + "." + name] = &row;
    std::map<std::string, const LuaBinding*> bound;
    for (const auto& record : g_lua.getBindings())
        if (!isCreation(record))
            bound[record.table.empty() ? record.name : record.table + "." + record.name] = &record;

    int compared = 0;
    for (auto& cells : readTsv("adapters.tsv")) {
        cells.resize(3);
        const std::string adapter = BoundaryType::of(platformType(cells[1])).adapterText({});
        for (const auto& qualified : split(cells[2], ',')) {
            const std::string table = qualified.substr(0, qualified.find('.'));
            if (!Checked.contains(table))
                continue;
            ++compared;
            if (const auto row = rowOf.find(qualified); row != rowOf.end()) {
                const std::string object = kindOf[table] == "class" ? row->second->declaringClass : std::string();
                const std::string listed = BoundaryType::of(platformType(row->second->type)).adapterText(object);
                if (listed != adapter)
                    std::cout << "[ note ] " << qualified << ": the adapter list gives '" << adapter << "', the typed row '"
                              << listed << "'; the typed row holds\n";
                continue;
            }
            const auto record = bound.find(qualified);
            ASSERT_NE(record, bound.end()) << qualified << " is listed but not registered";
            EXPECT_EQ(BoundaryType::of(record->second->type).adapterText({}), adapter) << qualified;
        }
    }
    EXPECT_GT(compared, 0) << "no adapter entry reached a checked table";
    g_lua.terminate();
}

// A type change or an awaited name that names nothing listed is stale.
TEST(ScriptApiConformanceSet, ExceptionsNameListedFunctionsOfCheckedTables)
{
    std::set<std::string> listed;
    for (const auto& table : tables())
        if (Checked.contains(table.name) && table.name != GlobalEnvironment)
            for (const auto& name : table.names)
                listed.insert(table.name + "." + name);
    for (const auto& [name, change] : TypeChanges)
        EXPECT_TRUE(listed.contains(name)) << name << " in TypeChanges is listed in no checked table";
    for (const auto& [name, reason] : Awaiting)
        EXPECT_TRUE(listed.contains(name)) << name << " in Awaiting is listed in no checked table";
}

// Registered tables the lists do not know at all.
TEST(ScriptApiConformanceSet, EveryRegisteredTableIsListed)
{
    registerBoth();
    EXPECT_EQ(g_lua.stackSize(), 0) << "the registration leaves values behind";
    std::set<std::string> listed = { "LuaObject" };
    for (const auto& table : tables())
        listed.insert(table.name);
    for (const auto& record : g_lua.getBindings())
        if (isCreation(record)) {
            EXPECT_TRUE(listed.contains(record.table)) << record.table << " is registered but listed nowhere";
        }
    g_lua.terminate();
}

std::string testName(const ::testing::TestParamInfo<ApiTable>& info)
{
    if (info.param.name != GlobalEnvironment)
        return info.param.name;
    // One list per registration that binds globals.
    std::string name = "GlobalFunctions_" + info.param.section;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Tables, ScriptApiConformance, ::testing::ValuesIn(tables()), testName);

}
