// Outside bytes as dialect text beside the script host's own verdict: what
// the host compiles unchanged must come out byte for byte; anything else is
// a syntax error or a translation the host compiles. The translation that
// leaves plain bodies unread must, wherever the host takes it, be the full one.
#include "script/dialect/translate.h"

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

lua_State* g_host = nullptr;

// Empty when the host compiles the text, else its message.
std::string hostError(std::string_view text)
{
    std::string message;
    if (luaL_loadbuffer(g_host, text.data(), text.size(), "=fuzz") != 0)
        message = lua_tostring(g_host, -1);
    lua_settop(g_host, 0);
    return message;
}

// Checks the host makes after the grammar (labels, limits, loops), which a
// translation keeps as they were.
bool isScopeOrLimitError(const std::string& message)
{
    for (const char* part : { "label", "jumps into the scope", "has more than", "too many", "too complex", "too long",
                              "no loop to break", "ambiguous syntax" })
        if (message.find(part) != std::string::npos)
            return true;
    return false;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Left open at exit: the host's memory is its own mappings, which the
    // leak check does not see, and closing a state that compiled millions of
    // chunks crashed inside the host after long runs.
    g_host = luaL_newstate();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const dialect::Translation t = dialect::translate(text, "=fuzz");
    if (t.status == dialect::Translation::Status::Binary)
        return 0;
    const std::string plain = hostError(text);
    if (plain.empty() && t.status != dialect::Translation::Status::Unchanged)
        std::abort();
    if (t.status == dialect::Translation::Status::Translated) {
        const std::string translated = hostError(t.code);
        if (!translated.empty() && !isScopeOrLimitError(translated))
            std::abort();
    }
    if (t.status == dialect::Translation::Status::Failed && t.error.find("fuzz:") != 0)
        std::abort();
    const dialect::Translation quick = dialect::translate(text, "=fuzz", dialect::Checks::DialectOnly);
    if (quick.status == dialect::Translation::Status::Unchanged && plain.empty()
        && t.status != dialect::Translation::Status::Unchanged)
        std::abort();
    if (quick.status == dialect::Translation::Status::Translated && hostError(quick.code).empty()
        && (t.status != dialect::Translation::Status::Translated || t.code != quick.code))
        std::abort();
    return 0;
}
