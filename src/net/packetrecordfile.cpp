#include "net/packetrecordfile.h"

#include "app/core/logger.h"

namespace packetrecordfile {

bool isValidName(std::string_view name)
{
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos)
        return false;
    for (const char c : name) {
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '.' && c != '_' && c != '-')
            return false;
    }
    return true;
}

bool checkName(std::string_view name)
{
    if (isValidName(name))
        return true;
    g_logger.error("Invalid packet record name \"{}\": only letters, digits, '.', '_' and '-' are allowed", name);
    return false;
}

std::string path(std::string_view name) { return std::string(Folder) + "/" + std::string(name); }

}
