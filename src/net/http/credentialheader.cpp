#include "net/http/credentialheader.h"

#include <array>
#include <string>

bool isCredentialHeader(std::string_view name)
{
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    static constexpr std::array<std::string_view, 5> Secret{ "authorization", "proxy-authorization", "cookie",
                                                              "set-cookie", "x-auth-token" };
    for (const auto secret : Secret)
        if (lower == secret)
            return true;
    return false;
}
