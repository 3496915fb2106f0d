#include "app/stdext/exception.h"
#include "app/stdext/net.h"
#include "app/stdext/uri.h"

#include <gtest/gtest.h>

#include <boost/system/system_error.hpp>

#include <cstring>

namespace {

uint32_t octets(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    const uint8_t bytes[4] = { a, b, c, d };
    uint32_t address;
    std::memcpy(&address, bytes, sizeof(address));
    return address;
}

}

TEST(NetAddress, DottedTextRoundTrip)
{
    EXPECT_EQ(stdext::ip_to_string(octets(127, 0, 0, 1)), "127.0.0.1");
    EXPECT_EQ(stdext::string_to_ip("127.0.0.1"), octets(127, 0, 0, 1));
    EXPECT_EQ(stdext::ip_to_string(0xFFFFFFFFu), "255.255.255.255");
    EXPECT_EQ(stdext::string_to_ip("255.255.255.255"), 0xFFFFFFFFu);
    EXPECT_EQ(stdext::ip_to_string(0), "0.0.0.0");
    EXPECT_EQ(stdext::string_to_ip("10.20.30.40"), octets(10, 20, 30, 40));
}

TEST(NetAddress, RefusedTexts)
{
    for (const char* bad : { "1.2.3.4.5", "abc", "", "256.1.1.1", "1.2.3", " 1.2.3.4", "1.2.3.4 " })
        EXPECT_THROW(stdext::string_to_ip(bad), boost::system::system_error) << bad;
    EXPECT_THROW(stdext::string_to_ip(std::string("1.2.3.4\0junk", 12)), boost::system::system_error);
}

TEST(NetAddress, SubnetListing)
{
    const uint32_t host = octets(192, 168, 1, 77);
    const auto c24 = stdext::list_subnet_addresses(host, 24);
    ASSERT_EQ(c24.size(), 254u);
    EXPECT_EQ(c24.front(), octets(192, 168, 1, 1));
    EXPECT_EQ(c24.back(), octets(192, 168, 1, 254));
    for (size_t i = 0; i < c24.size(); ++i)
        ASSERT_EQ(c24[i], octets(192, 168, 1, static_cast<uint8_t>(i + 1)));

    EXPECT_EQ(stdext::list_subnet_addresses(host, 32), std::vector<uint32_t>{ host });
    EXPECT_EQ(stdext::list_subnet_addresses(host, 40), std::vector<uint32_t>{ host });
    EXPECT_EQ(stdext::list_subnet_addresses(host, 31), (std::vector<uint32_t>{ octets(192, 168, 1, 76), host }));
    // A /31 on a .254/.255 pair keeps only .254.
    EXPECT_EQ(stdext::list_subnet_addresses(octets(10, 0, 0, 255), 31), std::vector<uint32_t>{ octets(10, 0, 0, 254) });

    // Every 256-block loses its .0 and .255, not only the network's ends.
    const auto c23 = stdext::list_subnet_addresses(host, 23);
    ASSERT_EQ(c23.size(), 508u);
    EXPECT_EQ(c23[253], octets(192, 168, 0, 254));
    EXPECT_EQ(c23[254], octets(192, 168, 1, 1));
    EXPECT_EQ(stdext::list_subnet_addresses(host, 16).size(), 256u * 254u);
}

TEST(NetAddress, ShortPrefixIsRefused)
{
    for (uint8_t prefix : { 0, 8, 15 }) {
        try {
            stdext::list_subnet_addresses(0x0100A8C0u, prefix);
            ADD_FAILURE() << "no exception for prefix " << int(prefix);
        } catch (const stdext::exception& e) {
            EXPECT_NE(std::string(e.what()).find("prefix length " + std::to_string(prefix)), std::string::npos)
                << e.what();
        }
    }
}

TEST(Url, Parts)
{
    struct Case { const char* url; const char* protocol; const char* host; const char* port; const char* path; };
    const Case cases[] = {
        { "https://example.com/a", "https", "example.com", "443", "/a" },
        { "example.com/a", "http", "example.com", "80", "/a" },
        { "example.com:8080/x/y?q=1", "http", "example.com", "8080", "/x/y?q=1" },
        { "wss://chat.host:7171/", "wss", "chat.host", "7171", "/" },
        { "wss://chat.host/s", "wss", "chat.host", "443", "/s" },
        { "HTTPS://example.com/a", "HTTPS", "example.com", "80", "/a" },
        { "ws://h/", "ws", "h", "80", "/" },
        { "example.com", "", "", "", "" },
        { "https://example.com", "", "", "", "" },
        { "ftp://example.com/a", "", "", "", "" },
        { "shttps://example.com/a", "", "", "", "" },
        { "host:/a", "", "", "", "" },
        { "host:80a/", "", "", "", "" },
        { "two words/a", "", "", "", "" },
        { "/path", "", "", "", "" },
        { "host/a\nb", "", "", "", "" },
        { "", "", "", "", "" },
    };
    for (const auto& c : cases) {
        const auto parts = stdext::parse_url(c.url);
        EXPECT_EQ(parts.protocol, c.protocol) << c.url;
        EXPECT_EQ(parts.host, c.host) << c.url;
        EXPECT_EQ(parts.port, c.port) << c.url;
        EXPECT_EQ(parts.path, c.path) << c.url;
    }
}

TEST(Url, HugeInputReturns)
{
    const std::string longPath = "https://host/" + std::string(1 << 20, 'a');
    const auto parts = stdext::parse_url(longPath);
    EXPECT_EQ(parts.host, "host");
    EXPECT_EQ(parts.path.size(), (1u << 20) + 1);

    const auto noMatch = stdext::parse_url(std::string(1 << 20, 'h'));
    EXPECT_TRUE(noMatch.host.empty());
}
