#include "app/stdext/net.h"

#include "app/stdext/exception.h"
#include "app/stdext/format.h"

#include <boost/asio/error.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/system/system_error.hpp>

#include <arpa/inet.h>
#include <cstring>

namespace stdext {

namespace {

uint32_t from_bytes(const boost::asio::ip::address_v4::bytes_type& bytes)
{
    uint32_t address;
    std::memcpy(&address, bytes.data(), sizeof(address));
    return address;
}

}

uint32_t string_to_ip(std::string_view text)
{
    // The parser reads a terminated string: an embedded NUL would cut the
    // text short, so such a text is refused as a whole.
    const std::string terminated(text);
    if (terminated.size() != std::strlen(terminated.c_str()))
        throw boost::system::system_error(boost::asio::error::invalid_argument);
    return from_bytes(boost::asio::ip::make_address_v4(terminated.c_str()).to_bytes());
}

std::string ip_to_string(uint32_t address)
{
    boost::asio::ip::address_v4::bytes_type bytes;
    std::memcpy(bytes.data(), &address, sizeof(address));
    return boost::asio::ip::address_v4(bytes).to_string();
}

std::vector<uint32_t> list_subnet_addresses(uint32_t address, uint8_t prefixLength)
{
    if (prefixLength >= 32)
        return { address };
    if (prefixLength < min_subnet_prefix_length)
        throw exception(stdext::format("list_subnet_addresses: prefix length {} would list {} addresses (the shortest "
                                       "prefix allowed is {})",
                                       static_cast<unsigned>(prefixLength), uint64_t{ 1 } << (32 - prefixLength),
                                       static_cast<unsigned>(min_subnet_prefix_length)));

    const uint32_t hostMask = 0xFFFFFFFFu >> prefixLength;
    const uint32_t base = ntohl(address) & ~hostMask;
    std::vector<uint32_t> addresses;
    addresses.reserve(hostMask + 1);
    for (uint32_t i = 0;; ++i) {
        const uint32_t candidate = base | i;
        const uint32_t lastOctet = candidate & 0xFF;
        if (lastOctet != 0 && lastOctet != 255)
            addresses.push_back(htonl(candidate));
        if (i == hostMask)
            break;
    }
    return addresses;
}

}
