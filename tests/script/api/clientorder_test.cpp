// The client registration's steps in order: each table and class made once
// and filled at once, bases first, a class's create first, the global
// functions between their neighbours; within each game table the listed
// names in their listed order.

#include "apilistfields.h"
#include "script/api/framework/applicationapi.h"
#include "script/api/game/gameapi.h"
#include "script/luainterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// One entry per table or class, or "name()" for a global function.
const std::vector<std::string> Steps = {
    // 1
    "g_things", "g_sprites", "g_spriteAppearances",
    // 2
    "setDrawViewportEdge()", "isDrawingViewportEdge()",
    // 3
    "g_map", "g_mapImagery", "g_mapImageryStore", "g_minimap", "g_satelliteMap",
    // 4
    "g_game", "g_gameConfig", "g_client",
    // 5
    "g_attachedEffects", "g_paperdolls",
    // 6
    "getOutfitColor()", "getAngleFromPos()", "getDirectionFromPos()",
    // 7
    "ProtocolGame", "Container", "AttachableObject", "Thing", "Creature", "ThingType", "Item", "Effect", "Missile",
    "AttachedEffect", "Paperdoll", "StaticText", "AnimatedText", "Player", "Npc", "Monster", "LocalPlayer", "Tile",
    "UIItem", "UIEffect", "UIMissile", "UISprite", "UICreature", "UIMap",
    // 8
    "g_sounds.getDebugSnapshot",
    // 9
    "UIMinimap", "UIProgressRect", "UIGraph", "UIMapAnchorLayout",
};

// Registered by their own pieces of work, later.
const std::vector<std::string> NotYetRegistered = {};

class ClientRegistrationOrder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_lua.init();
        script::registerFrameworkApi();
        frameworkRecords = g_lua.getBindings().size();
        script::registerGameApi();
    }
    void TearDown() override { g_lua.terminate(); }

    std::vector<LuaBinding> clientRecords() const
    {
        const auto& all = g_lua.getBindings();
        return { all.begin() + static_cast<ptrdiff_t>(frameworkRecords), all.end() };
    }

    // The step entry a record belongs to: its table, or the function itself
    // when it is global or stored into a framework table.
    static std::string entryOf(const LuaBinding& record)
    {
        if (record.table.empty())
            return record.name + "()";
        if (record.table == "g_sounds")
            return record.table + "." + record.name;
        return record.table;
    }

    size_t frameworkRecords = 0;
};

TEST_F(ClientRegistrationOrder, FollowsTheNineStepsEachEntryAtOnce)
{
    std::vector<std::string> seen;
    for (const auto& record : clientRecords()) {
        const std::string entry = entryOf(record);
        if (seen.empty() || seen.back() != entry) {
            EXPECT_EQ(std::count(seen.begin(), seen.end(), entry), 0) << entry << " is filled in two stretches";
            seen.push_back(entry);
        }
    }
    std::vector<std::string> expected;
    for (const auto& step : Steps)
        if (std::find(NotYetRegistered.begin(), NotYetRegistered.end(), step) == NotYetRegistered.end())
            expected.push_back(step);
    EXPECT_EQ(seen, expected);
}

TEST_F(ClientRegistrationOrder, MakesEachTableFirstAndEachClassAfterItsBaseWithCreateFirst)
{
    const auto records = clientRecords();
    std::map<std::string, size_t> madeAt;
    for (size_t i = 0; i < g_lua.getBindings().size(); ++i) {
        const auto& record = g_lua.getBindings()[i];
        if (record.kind != LuaBinding::Kind::Function) {
            EXPECT_FALSE(madeAt.contains(record.table)) << record.table << " made twice";
            madeAt[record.table] = i;
        }
    }
    madeAt.emplace("LuaObject", 0);
    for (size_t i = 0; i < records.size(); ++i) {
        const auto& record = records[i];
        if (record.kind == LuaBinding::Kind::Class) {
            ASSERT_TRUE(madeAt.contains(record.declaringClass)) << record.table << ": base " << record.declaringClass;
            EXPECT_LT(madeAt[record.declaringClass], frameworkRecords + i) << record.table << " made before its base";
            // A create stored into the class comes right after the class.
            const auto create = std::find_if(records.begin(), records.end(),
                                             [&](const LuaBinding& b) { return b.table == record.table && b.name == "create"; });
            if (create != records.end()) {
                ASSERT_LT(i + 1, records.size());
                EXPECT_EQ(records[i + 1].name, "create") << record.table << " stores " << records[i + 1].name << " before create";
            }
        } else if (record.kind == LuaBinding::Kind::Function && !record.table.empty()) {
            ASSERT_TRUE(madeAt.contains(record.table)) << record.table << "." << record.name;
            EXPECT_LT(madeAt[record.table], frameworkRecords + i) << record.table << "." << record.name << " stored before its table";
        }
    }
}

TEST_F(ClientRegistrationOrder, MakesNoFrameworkTableAgain)
{
    const auto& all = g_lua.getBindings();
    for (const auto& record : clientRecords())
        if (record.kind != LuaBinding::Kind::Function) {
            const bool framework = std::any_of(all.begin(), all.begin() + static_cast<ptrdiff_t>(frameworkRecords),
                                               [&](const LuaBinding& b) { return b.kind != LuaBinding::Kind::Function && b.table == record.table; });
            EXPECT_FALSE(framework) << record.table << " was made by the framework registration";
        }
}

// Each game table binds the names its list holds in the list's order: the
// tables the client registration makes, and the client's global functions,
// whose every registration has a list of its own. A name the list does not
// hold may be bound anywhere among them; a listed name left unbound is the
// conformance test's concern.
TEST_F(ClientRegistrationOrder, BindsEachGameTablesListedNamesInTheirListedOrder)
{
    const auto records = clientRecords();
    std::set<std::string> gameTables;
    std::set<std::string> gameGlobals;
    for (const auto& record : records) {
        if (record.kind != LuaBinding::Kind::Function)
            gameTables.insert(record.table);
        else if (record.table.empty())
            gameGlobals.insert(record.name);
    }
    size_t lists = 0;
    for (const auto& cells : apilist::readList("tables.tsv", 5)) {
        const bool global = cells[1] == "global";
        const std::string table = global ? "" : cells[2];
        const auto listed = apilist::split(cells[4], ',');
        const std::set<std::string> listedSet(listed.begin(), listed.end());
        const bool game = global ? std::any_of(listed.begin(), listed.end(), [&](const auto& name) { return gameGlobals.contains(name); })
                                 : gameTables.contains(table);
        if (!game)
            continue;
        ++lists;
        const std::string shown = global ? "(globals " + cells[4] + ")" : table;
        std::vector<std::string> bound;
        for (const auto& record : records)
            if (record.kind == LuaBinding::Kind::Function && record.table == table && listedSet.contains(record.name) &&
                std::find(bound.begin(), bound.end(), record.name) == bound.end())
                bound.push_back(record.name);
        std::vector<std::string> expected;
        for (const auto& name : listed)
            if (std::find(bound.begin(), bound.end(), name) != bound.end())
                expected.push_back(name);
        // The first name out of place, for a readable failure.
        const auto out = std::mismatch(bound.begin(), bound.end(), expected.begin());
        EXPECT_TRUE(bound == expected) << shown << ": " << (out.first == bound.end() ? std::string("-") : *out.first)
                                   << " is bound where the list has "
                                   << (out.second == expected.end() ? std::string("-") : *out.second);
    }
    EXPECT_GT(lists, 0u) << "no game lists in tables.tsv";
}

} // namespace
