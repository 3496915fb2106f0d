#include "resources/archiveentryname.h"

#include <algorithm>
#include <filesystem>

namespace archiveentryname {
namespace {

std::string withSlashes(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

std::string normalized(const std::string& name)
{
    return std::filesystem::path(name).lexically_normal().generic_string();
}

// On a name whose separators are already "/".
bool hasRootOrDrive(const std::string& name)
{
    if (!name.empty() && name.front() == '/')
        return true;
    return name.substr(0, name.find('/')).find(':') != std::string::npos;
}

bool leavesFolder(const std::string& normal)
{
    return normal.empty() || normal == "." || normal == ".." || normal.starts_with("../");
}

}

bool isSafeRelative(const std::string& name)
{
    const std::string slashed = withSlashes(name);
    if (hasRootOrDrive(slashed))
        return false;
    const std::string normal = normalized(slashed);
    return !leavesFolder(normal) && !hasRootOrDrive(normal);
}

std::string outputName(const std::string& entryName, const std::string& prefixName, bool strip)
{
    std::string name = withSlashes(entryName);
    while (name.size() > 1 && name.starts_with("./"))
        name.erase(0, 2);
    if (hasRootOrDrive(name))
        return {};

    std::string prefix = withSlashes(prefixName);
    prefix.erase(0, prefix.find_first_not_of('/') == std::string::npos ? prefix.size() : prefix.find_first_not_of('/'));
    // A prefix naming a file is matched as it is; a folder only whole.
    if (!prefix.empty() && !std::filesystem::path(prefix).has_extension() && prefix.back() != '/')
        prefix += '/';

    std::string relative;
    if (!prefix.empty()) {
        size_t at = name.find(prefix);
        while (at != std::string::npos && at > 0 && name[at - 1] != '/')
            at = name.find(prefix, at + 1);
        if (at == std::string::npos)
            return {};
        relative = strip ? name.substr(at + prefix.size()) : name.substr(at);
    } else {
        relative = name;
        if (strip) {
            if (const size_t slash = relative.find('/'); slash != std::string::npos)
                relative.erase(0, slash + 1);
        }
    }

    const std::string normal = normalized(relative);
    if (leavesFolder(normal) || hasRootOrDrive(normal))
        return {};
    return normal;
}

}
