#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// AES-256-GCM for the secret store. The associated data binds a sealed value
// to the machine and the user, so a copied folder opens for no one else.
namespace secretprotector {

constexpr size_t KeySize = 32;
constexpr size_t NonceSize = 12;
constexpr size_t TagSize = 16;

struct Identity
{
    std::string machineId;
    uint32_t userId{ 0 };
};

// The machine id ("/etc/machine-id") and the effective user; nullopt when
// the machine has no id.
std::optional<Identity> currentIdentity();
// Test seam: stands in for currentIdentity (empty restores it).
void setIdentitySource(std::function<std::optional<Identity>()> source);

// Nonce, ciphertext and GCM tag; nullopt when the key is not 32 bytes or
// the cipher fails.
std::optional<std::string> seal(std::string_view key, std::string_view plain, const Identity& identity);
// The plain bytes, or nullopt when the data is short, damaged, or sealed
// under another key, machine or user.
std::optional<std::string> open(std::string_view key, std::string_view sealed, const Identity& identity);

}
