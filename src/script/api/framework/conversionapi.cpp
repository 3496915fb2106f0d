#include "script/api/framework/conversionapi.h"

#include "app/stdext/cast.h"
#include "app/stdext/demangle.h"
#include "app/stdext/format.h"
#include "app/stdext/net.h"
#include "app/stdext/string.h"
#include "script/luabinder.h"
#include "script/luavaluecasts.h"

#include <boost/regex.hpp>

#include <exception>
#include <string>
#include <vector>

namespace script {
namespace {

// One argument: a missing one reads as nil, extra ones are dropped.
void keepOneArgument(LuaInterface* lua)
{
    if (lua->stackSize() == 0)
        lua->pushNil();
    lua->pop(lua->stackSize() - 1);
}

// The argument as text up to its first zero byte; what is no string or
// number gives the empty text. Popped.
std::string popText(LuaInterface* lua)
{
    keepOneArgument(lua);
    std::string text(lua->toStringView(-1));
    lua->pop();
    return text;
}

template<typename T>
int pushParsed(LuaInterface* lua, const T& fallback)
{
    const std::string text = popText(lua);
    T value = fallback;
    if (!stdext::cast(text, value))
        value = fallback;
    return push_luavalue(value);
}

int toColor(LuaInterface* lua)
{
    const std::string text = popText(lua);
    Color color = Color::white;
    try {
        if (!stdext::cast(text, color))
            color = Color::white;
    } catch (const std::exception&) {
        // Malformed numbers inside a colour form.
        color = Color::white;
    }
    return push_luavalue(color);
}

int pointToString(LuaInterface* lua)
{
    keepOneArgument(lua);
    Point point;
    if (!luavalue_cast(-1, point))
        throw LuaBadValueCastException(lua->typeName(-1), stdext::demangle_type<Point>());
    lua->pop();
    return push_luavalue(stdext::format("{} {}", point.x, point.y));
}

template<typename T>
std::string valueToString(T value)
{
    std::string text;
    if (!stdext::cast(value, text))
        return {};
    return text;
}

std::string rectToString(Rect rect) { return valueToString(rect); }
std::string sizeToString(Size size) { return valueToString(size); }
std::string colorToString(Color color) { return valueToString(color); }

std::string ipToString(unsigned int address) { return stdext::ip_to_string(address); }

std::vector<unsigned int> listSubnetAddresses(unsigned int address, unsigned char prefixLength)
{
    const auto addresses = stdext::list_subnet_addresses(address, prefixLength);
    return { addresses.begin(), addresses.end() };
}

std::string ucwords(std::string text)
{
    stdext::ucwords(text);
    return text;
}

constexpr int MaxRegexMatches = 10000;

// Boost.Regex rather than std::regex: libstdc++'s recurses per character
// and overflows the stack on long texts.
std::vector<std::vector<std::string>> regexMatch(std::string text, std::string pattern)
{
    std::vector<std::vector<std::string>> lists;
    if (text.empty() || pattern.empty())
        return lists;
    boost::regex expression;
    try {
        expression.assign(pattern, boost::regex::ECMAScript);
    } catch (const std::exception&) {
        return lists;
    }
    try {
        auto begin = text.cbegin();
        const auto end = text.cend();
        boost::smatch match;
        // The rest is searched as a text of its own: "^" matches at its start.
        while (lists.size() < MaxRegexMatches &&
               boost::regex_search(begin, end, match, expression, boost::match_default)) {
            std::vector<std::string> list;
            list.reserve(match.size());
            for (size_t i = 0; i < match.size(); ++i)
                list.push_back(match[i].matched ? match[i].str() : std::string());
            lists.push_back(std::move(list));
            begin = match[0].second;
        }
    } catch (const std::exception&) {
        // A search that fails ends the list with what was found.
    }
    return lists;
}

}

void registerConversionApi()
{
    g_lua.bindGlobalFunction("torect", [](LuaInterface* lua) { return pushParsed(lua, Rect()); });
    g_lua.bindGlobalFunction("topoint", [](LuaInterface* lua) { return pushParsed(lua, Point(0, 0)); });
    g_lua.bindGlobalFunction("tocolor", &toColor);
    g_lua.bindGlobalFunction("tosize", [](LuaInterface* lua) { return pushParsed(lua, Size(-1, -1)); });
    g_lua.bindGlobalFunction<std::string(Rect)>("recttostring", &rectToString);
    g_lua.bindGlobalFunction("pointtostring", &pointToString);
    g_lua.bindGlobalFunction<std::string(Color)>("colortostring", &colorToString);
    g_lua.bindGlobalFunction<std::string(Size)>("sizetostring", &sizeToString);
    g_lua.bindGlobalFunction<std::string(unsigned int)>("iptostring", &ipToString);
    g_lua.bindGlobalFunction("stringtoip", &LuaInterface::stringToIp);
    g_lua.bindGlobalFunction<std::vector<unsigned int>(unsigned int, unsigned char)>("listSubnetAddresses", &listSubnetAddresses);
    g_lua.bindGlobalFunction<std::string(std::string)>("ucwords", &ucwords);
    g_lua.bindGlobalFunction<std::vector<std::vector<std::string>>(std::string, std::string)>("regexMatch", &regexMatch);
}

}
