#include "script/luabindingtext.h"

namespace luabinder {

namespace {

std::string joinTypeTexts(const TypeText* types, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (!text.empty())
            text += ", ";
        text += types[i]();
    }
    return text;
}

}

std::string joinTypeTexts(std::initializer_list<TypeText> types)
{
    return joinTypeTexts(types.begin(), types.size());
}

std::string SignatureText::text() const
{
    return result() + " (" + joinTypeTexts(arguments, count) + ")" + (isConst ? " const" : "");
}

}
