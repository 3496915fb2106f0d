#pragma once

#include <fmt/format.h>
#include <string>

namespace stdext {

// Engine texts take their format at run time (scripts and data supply many
// of them), so every call goes through fmt::runtime.
template<typename... Args>
std::string format(std::string_view fmt, Args&&... args)
{
    return fmt::format(fmt::runtime(fmt), std::forward<Args>(args)...);
}

}
