#pragma once

#include <optional>
#include <string>

// The secret store's key in the desktop's Secret Service (libsecret on the
// session bus), kept as 64 hexadecimal digits under the attributes
// application "quennith", kind "secret-store-key".
namespace keyringkey {

enum class Lookup
{
    Found,
    Missing,    // the service answered and holds no key
    Locked,     // it holds one that cannot be read without a prompt
    Unavailable // no bus, no service, or it did not answer in time
};

// The key's bytes in key when Found.
Lookup find(std::string& key);
bool store(const std::string& key);

}
