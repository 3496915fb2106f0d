#include "net/http/httpurl.h"

#include <gtest/gtest.h>

#include <string>

using qen::net::HttpUrl;

namespace {

TEST(HttpUrl, ResolvesRedirectLocationsAgainstTheRequest)
{
    const struct
    {
        const char* base;
        const char* location;
        const char* expected; // empty: refused
    } cases[] = {
        { "http://a.test/dir/file", "https://b.test/x", "https://b.test/x" },
        { "http://a.test/dir/file", "HTTPS://b.test:8443/x?y", "https://b.test:8443/x?y" },
        { "https://a.test/dir/file", "//b.test/x", "https://b.test/x" },
        { "http://a.test/dir/file", "/login?next=https://a.test/", "http://a.test/login?next=https://a.test/" },
        { "http://a.test/dir/file", "other?to=http://b.test/", "http://a.test/dir/other?to=http://b.test/" },
        { "http://a.test/dir/file", "/x#a://b", "http://a.test/x" },
        { "http://a.test/dir/file?old=1", "?page=2", "http://a.test/dir/file?page=2" },
        { "http://a.test/dir/", "?page=2", "http://a.test/dir/?page=2" },
        { "http://a.test/dir/file?q=1", "#top", "http://a.test/dir/file?q=1" },
        { "http://a.test/dir/file?q=1", "next", "http://a.test/dir/next" },
        { "http://a.test:8080/dir/file", "/x", "http://a.test:8080/x" },
        { "http://a.test/dir/file", "ftp://b.test/x", "" },
        { "http://a.test/dir/file", "", "" },
        { "http://a.test/dir/file", "/a b", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.location);
        const auto base = HttpUrl::parse(c.base);
        ASSERT_TRUE(base);
        const auto next = base->resolve(c.location);
        if (std::string(c.expected).empty()) {
            EXPECT_FALSE(next) << next->toString();
            continue;
        }
        if (!next) {
            ADD_FAILURE() << "refused";
            continue;
        }
        EXPECT_EQ(next->toString(), c.expected);
    }
}

}
