// The registered functions against the functor and adapter catalogues
// (tests/data/script_api/functors.tsv, singletons.tsv and catalogue.tsv),
// both ways: every listed functor type and adapter is bound, every bound one
// whose result the catalogue covers is listed. What differs on purpose stands
// in manifest_differences.tsv with its reason; anything else fails, printed
// as a line for that file.

#include "apilistfields.h"
#include "script/api/framework/applicationapi.h"
#include "script/api/game/gameapi.h"
#include "script/luainterface.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// How a hand-written stack function reads in place of a signature.
constexpr const char* StackFunction = "(stack function)";
// A list's stand-in for the functions a long row counts without naming.
constexpr const char* UnnamedOthers = "*";

using apilist::readList;
using apilist::split;

// "R (P1, P2) const" taken apart at the top level.
struct Signature
{
    std::string result;
    std::vector<std::string> parameters;
    bool isConst = false;

    static Signature of(std::string text)
    {
        Signature out;
        if (text.ends_with(" const")) {
            out.isConst = true;
            text.resize(text.size() - 6);
        }
        int depth = 0;
        size_t open = std::string::npos;
        for (size_t i = 0; i < text.size() && open == std::string::npos; ++i) {
            depth += text[i] == '<' ? 1 : text[i] == '>' ? -1 : 0;
            if (text[i] == '(' && depth == 0)
                open = i;
        }
        if (open == std::string::npos || text.back() != ')') {
            out.result = text;
            return out;
        }
        out.result = text.substr(0, open > 0 ? open - 1 : 0);
        std::string current;
        depth = 0;
        for (size_t i = open + 1; i + 1 < text.size(); ++i) {
            const char c = text[i];
            depth += (c == '<' || c == '(') ? 1 : (c == '>' || c == ')') ? -1 : 0;
            if (c == ',' && depth == 0) {
                out.parameters.push_back(current);
                current.clear();
            } else if (!(current.empty() && c == ' ')) {
                current += c;
            }
        }
        if (!current.empty())
            out.parameters.push_back(current);
        return out;
    }
};

std::string decayed(std::string type)
{
    if (type.ends_with("&"))
        type.pop_back();
    if (type.starts_with("const "))
        type.erase(0, 6);
    return type;
}

// The adapter that carries a binding: the result as declared, each parameter
// as the adapter holds it (an object by its class), the object of a member
// first.
std::string adapterOf(const LuaBinding& binding, bool onObject)
{
    const Signature signature = Signature::of(binding.type);
    std::string text = signature.result + " (";
    bool first = true;
    const auto add = [&](const std::string& parameter) {
        text += (first ? "" : ", ") + parameter;
        first = false;
    };
    if (onObject)
        add(binding.declaringClass);
    for (const auto& parameter : signature.parameters) {
        std::string held = decayed(parameter);
        if (held.starts_with("std::shared_ptr<") && held.ends_with(">"))
            held = held.substr(16, held.size() - 17);
        add(held);
    }
    return text + ")";
}

// One side of a difference: a listed entry the registration lacks, or a
// bound one the list lacks, at a place (a class, a table's function, an
// engine member, or "*" for the adapters as a whole).
struct Entry
{
    std::string list;
    std::string place;
    std::string signature;
    auto operator<=>(const Entry&) const = default;
};

class ScriptApiManifest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        g_lua.init();
        script::registerFrameworkApi();
        script::registerGameApi();
        for (const auto& record : g_lua.getBindings())
            if (record.kind == LuaBinding::Kind::Class)
                classTables.insert(record.table);
    }
    static void TearDownTestSuite() { g_lua.terminate(); }

    // A singleton member as its list writes it: class, then signature.
    static std::string boundTypeOf(const LuaBinding& binding)
    {
        return binding.type.empty() ? std::string(StackFunction) : binding.declaringClass + " " + binding.type;
    }

    static bool onObject(const LuaBinding& binding) { return binding.member && classTables.contains(binding.table); }

    // Typed stores only: a hand-written stack function has no signature to compare.
    static std::vector<const LuaBinding*> typedFunctions()
    {
        std::vector<const LuaBinding*> out;
        for (const auto& record : g_lua.getBindings())
            if (record.kind == LuaBinding::Kind::Function && !record.type.empty())
                out.push_back(&record);
        return out;
    }

    // Every unmatched entry must be explained by a difference line of its
    // list and place, and every line must explain one.
    static void expectExplained(const std::string& list, const std::set<Entry>& unlisted, const std::set<Entry>& unbound,
                                const std::set<Entry>& bound)
    {
        std::set<Entry> explainedListed;
        std::set<Entry> explainedBound;
        for (const auto& line : differences()) {
            if (line[0] != list)
                continue;
            const Entry listed{ list, line[1], line[2] };
            const Entry boundEntry{ list, line[1], line[3] };
            const bool explainsListed = line[2] != "-" && unbound.contains(listed);
            const bool explainsBound = line[3] != "-" && unlisted.contains(boundEntry);
            EXPECT_TRUE(explainsListed || explainsBound)
                << "stale difference: " << line[0] << " " << line[1] << " '" << line[2] << "' / '" << line[3] << "'";
            EXPECT_TRUE(line[2] == "-" || explainsListed) << list << " " << line[1] << ": '" << line[2] << "' is no missing entry";
            EXPECT_TRUE(line[3] == "-" || bound.contains(boundEntry)) << list << " " << line[1] << ": '" << line[3] << "' is not bound";
            if (explainsListed)
                explainedListed.insert(listed);
            if (explainsBound)
                explainedBound.insert(boundEntry);
        }
        // Printed as lines for the file; a place that is one function pairs its two sides.
        std::map<std::string, std::pair<std::string, std::string>> open;
        const bool onePlace = list == "singleton" || list == "member" || list == "served";
        int lone = 0;
        for (const auto& entry : unbound)
            if (!explainedListed.contains(entry)) {
                ADD_FAILURE() << "listed, not bound: " << entry.place << " " << entry.signature;
                open[onePlace ? entry.place : entry.place + "\t" + std::to_string(lone++)].first = entry.signature;
            }
        for (const auto& entry : unlisted)
            if (!explainedBound.contains(entry)) {
                ADD_FAILURE() << "bound, not listed: " << entry.place << " " << entry.signature;
                open[onePlace ? entry.place : entry.place + "\t" + std::to_string(lone++)].second = entry.signature;
            }
        for (const auto& [place, sides] : open)
            std::cout << list << "\t" << place.substr(0, place.find('\t')) << "\t" << (sides.first.empty() ? "-" : sides.first) << "\t"
                      << (sides.second.empty() ? "-" : sides.second) << "\t?\n";
    }

    // list, place, listed, bound, reason key; "reason" lines define the keys.
    static const std::vector<std::vector<std::string>>& differences()
    {
        static const auto lines = readList("manifest_differences.tsv", 5);
        static const std::vector<std::vector<std::string>> entries = [] {
            std::vector<std::vector<std::string>> out;
            for (const auto& line : lines)
                if (line[0] != "reason")
                    out.push_back(line);
            return out;
        }();
        return entries;
    }

    static std::set<std::string> reasons()
    {
        std::set<std::string> keys;
        for (const auto& line : readList("manifest_differences.tsv", 5))
            if (line[0] == "reason" && !line[2].empty())
                keys.insert(line[1]);
        return keys;
    }

    static inline std::set<std::string> classTables;
};

TEST_F(ScriptApiManifest, MemberFunctorsMatchTheirList)
{
    std::set<Entry> listed;
    std::set<std::string> results;
    for (const auto& cells : readList("functors.tsv", 3)) {
        listed.insert({ "functor", cells[1], cells[2] });
        results.insert(Signature::of(cells[2]).result);
    }
    ASSERT_FALSE(listed.empty());
    std::set<Entry> bound;
    for (const auto* record : typedFunctions())
        if (onObject(*record))
            bound.insert({ "functor", record->declaringClass, record->type });

    std::set<Entry> unbound;
    std::set<Entry> unlisted;
    for (const auto& entry : listed)
        if (!bound.contains(entry))
            unbound.insert(entry);
    // Functors of other results belong to another catalogue.
    for (const auto& entry : bound)
        if (!listed.contains(entry) && results.contains(Signature::of(entry.signature).result))
            unlisted.insert(entry);
    expectExplained("functor", unlisted, unbound, bound);
}

TEST_F(ScriptApiManifest, SingletonMembersMatchTheirList)
{
    std::map<std::string, const LuaBinding*> byName;
    for (const auto& record : g_lua.getBindings())
        if (record.kind == LuaBinding::Kind::Function)
            byName[record.table + "." + record.name] = &record;

    std::set<Entry> unbound;
    std::set<Entry> unlisted;
    std::set<Entry> bound;
    // table, class and signature of each listed functor type, with its names
    std::map<std::string, std::set<std::string>> namesOf;
    const auto rows = readList("singletons.tsv", 5);
    ASSERT_FALSE(rows.empty());
    for (const auto& cells : rows) {
        const std::string type = cells[2] + " " + cells[3];
        for (const auto& name : split(cells[4], ',')) {
            namesOf[cells[1] + " " + type].insert(name);
            if (name == UnnamedOthers)
                continue;
            const std::string place = cells[1] + "." + name;
            const auto record = byName.find(place);
            const std::string boundType = record == byName.end() ? std::string("-") : boundTypeOf(*record->second);
            if (boundType != "-")
                bound.insert({ "singleton", place, boundType });
            if (boundType != type) {
                unbound.insert({ "singleton", place, type });
                if (boundType != "-")
                    unlisted.insert({ "singleton", place, boundType });
            }
        }
    }
    // A bound member of a listed functor type whose entry leaves its name out.
    for (const auto* record : typedFunctions()) {
        if (!record->member || classTables.contains(record->table))
            continue;
        const auto names = namesOf.find(record->table + " " + boundTypeOf(*record));
        if (names != namesOf.end() && !names->second.contains(record->name) && !names->second.contains(UnnamedOthers)) {
            const Entry entry{ "singleton", record->table + "." + record->name, boundTypeOf(*record) };
            bound.insert(entry);
            unlisted.insert(entry);
        }
    }
    expectExplained("singleton", unlisted, unbound, bound);
}

TEST_F(ScriptApiManifest, AdaptersMatchTheCatalogue)
{
    std::set<std::string> listed;
    std::set<std::string> results;
    const auto rows = readList("catalogue.tsv", 4);
    ASSERT_FALSE(rows.empty());
    for (const auto& cells : rows) {
        listed.insert(cells[2]);
        results.insert(Signature::of(cells[2]).result);
    }
    std::map<std::string, std::string> carriers;
    for (const auto* record : typedFunctions())
        carriers.emplace(adapterOf(*record, onObject(*record)), record->table + "." + record->name);

    std::set<Entry> unbound;
    std::set<Entry> unlisted;
    std::set<Entry> bound;
    for (const auto& [adapter, carrier] : carriers) {
        bound.insert({ "adapter", "*", adapter });
        if (!listed.contains(adapter) && results.contains(Signature::of(adapter).result))
            unlisted.insert({ "adapter", "*", adapter });
    }
    for (const auto& adapter : listed)
        if (!carriers.contains(adapter))
            unbound.insert({ "adapter", "*", adapter });
    expectExplained("adapter", unlisted, unbound, bound);
}

// The engine functions and script functions named behind each adapter run
// through that adapter, wherever a script table binds them.
TEST_F(ScriptApiManifest, ListedEngineFunctionsRunThroughTheirAdapter)
{
    // An engine member "Class::name", or a script function "table.name".
    std::map<std::string, std::vector<const LuaBinding*>> byMember;
    for (const auto* record : typedFunctions()) {
        byMember[(record->member ? record->declaringClass + "::" : std::string()) + record->name].push_back(record);
        byMember[record->table + "." + record->name].push_back(record);
    }

    std::set<Entry> unbound;
    std::set<Entry> unlisted;
    std::set<Entry> bound;
    int reached = 0;
    for (const auto& cells : readList("catalogue.tsv", 4))
        for (const auto& member : split(cells[3], ',')) {
            const auto records = byMember.find(member);
            // A script function the list names must be bound; an engine
            // member may stay unbound or be bound under another name.
            if (member.find('.') != std::string::npos && records == byMember.end())
                unbound.insert({ "member", member, cells[2] });
            if (member.empty() || records == byMember.end())
                continue;
            for (const auto* record : records->second) {
                ++reached;
                const std::string adapter = adapterOf(*record, onObject(*record));
                bound.insert({ "member", member, adapter });
                if (adapter != cells[2]) {
                    unbound.insert({ "member", member, cells[2] });
                    unlisted.insert({ "member", member, adapter });
                }
            }
        }
    EXPECT_GT(reached, 100) << "the catalogue's engine functions no longer reach the bindings";
    expectExplained("member", unlisted, unbound, bound);
}

// The other way: every script function that runs through an adapter the
// tables list is among that adapter's functions. Where a long row leaves
// some unnamed, the count of the functions it serves is held instead.
TEST_F(ScriptApiManifest, AListedAdapterServesOnlyItsListedFunctions)
{
    struct Listing
    {
        std::set<std::string> named;
        int unnamed = 0;
    };
    std::map<std::string, Listing> byAdapter;
    std::set<std::string> byMembers;
    for (const auto& cells : readList("catalogue.tsv", 5)) {
        if (cells[4].empty()) {
            byMembers.insert(cells[2]);
            continue;
        }
        auto& listing = byAdapter[cells[2]];
        for (const auto& name : split(cells[3], ','))
            listing.named.insert(name);
        listing.unnamed += std::stoi(cells[4]);
    }
    ASSERT_FALSE(byAdapter.empty());
    std::map<std::string, std::set<std::string>> carried;
    for (const auto* record : typedFunctions())
        carried[adapterOf(*record, onObject(*record))].insert(record->table + "." + record->name);

    std::set<Entry> unbound;
    std::set<Entry> unlisted;
    std::set<Entry> bound;
    for (const auto& [adapter, listing] : byAdapter) {
        // An adapter the engine-member lists share is not the tables' alone.
        if (byMembers.contains(adapter))
            continue;
        std::set<std::string> extra;
        for (const auto& function : carried[adapter])
            if (!listing.named.contains(function))
                extra.insert(function);
        if (listing.unnamed > 0) {
            const Entry listedCount{ "served", adapter, std::to_string(listing.unnamed) + " unnamed" };
            const Entry boundCount{ "served", adapter, std::to_string(extra.size()) + " unnamed" };
            bound.insert(boundCount);
            if (listedCount != boundCount) {
                unbound.insert(listedCount);
                unlisted.insert(boundCount);
            }
            continue;
        }
        for (const auto& function : extra) {
            bound.insert({ "served", function, adapter });
            unlisted.insert({ "served", function, adapter });
        }
    }
    expectExplained("served", unlisted, unbound, bound);
}

TEST_F(ScriptApiManifest, EveryDifferenceHasAKnownReason)
{
    const auto keys = reasons();
    for (const auto& line : differences()) {
        EXPECT_TRUE(keys.contains(line[4])) << line[0] << " " << line[1] << ": no reason '" << line[4] << "'";
        EXPECT_TRUE(line[0] == "functor" || line[0] == "singleton" || line[0] == "adapter" || line[0] == "member" || line[0] == "served")
            << line[0];
    }
}

}
