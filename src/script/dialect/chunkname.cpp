#include "script/dialect/chunkname.h"

namespace dialect {

namespace {
constexpr size_t IdSize = 60;
}

std::string shortChunkName(std::string_view source)
{
    // The name ends at its first zero byte, as the C string it is elsewhere.
    source = source.substr(0, source.find('\0'));
    if (!source.empty() && source.front() == '=')
        return std::string(source.substr(1, IdSize - 1));
    if (!source.empty() && source.front() == '@') {
        source.remove_prefix(1);
        if (source.size() >= IdSize)
            return "..." + std::string(source.substr(source.size() - (IdSize - 4)));
        return std::string(source);
    }
    size_t length = 0;
    while (length < IdSize - 12 && length < source.size() && static_cast<unsigned char>(source[length]) >= ' ')
        ++length;
    std::string out = "[string \"";
    if (length < source.size()) {
        if (length > IdSize - 15)
            length = IdSize - 15;
        out.append(source.substr(0, length));
        out += "...";
    } else {
        out.append(source);
    }
    out += "\"]";
    return out;
}

}
