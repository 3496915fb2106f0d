#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stdext {

// Addresses are uint32 in network byte order: the bytes in memory are the
// four octets of the dotted form, in order.

// Throws boost::system::system_error when the text is no IPv4 address.
uint32_t string_to_ip(std::string_view text);
std::string ip_to_string(uint32_t address);

// The shortest prefix listed; a shorter one would mean millions to billions
// of addresses and throws stdext::exception instead.
constexpr uint8_t min_subnet_prefix_length = 16;

// The addresses of the network that address belongs to, skipping every
// address whose last octet is 0 or 255.
std::vector<uint32_t> list_subnet_addresses(uint32_t address, uint8_t prefixLength);

}
