#include "net/login/loginjson.h"

namespace {

// Counts brackets outside strings; a body that is not JSON fails the parse
// that follows anyway, so this only has to be right for JSON.
bool nestedWithin(std::string_view text, size_t limit)
{
    size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

}

nlohmann::json parseLoginJson(std::string_view body)
{
    if (!nestedWithin(body, MaxLoginJsonDepth))
        return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(body, nullptr, false);
}
