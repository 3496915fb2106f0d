#include "script/luabindingtext.h"

namespace luabinder {

std::string joinTypeTexts(std::initializer_list<TypeText> types)
{
    std::string text;
    for (const TypeText type : types) {
        if (!text.empty())
            text += ", ";
        text += type();
    }
    return text;
}

std::string signatureText(bool isConst, TypeText result, std::initializer_list<TypeText> arguments)
{
    return result() + " (" + joinTypeTexts(arguments) + ")" + (isConst ? " const" : "");
}

}
