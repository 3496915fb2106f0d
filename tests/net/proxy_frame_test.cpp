#include "proxy_support.h"

#include <gtest/gtest.h>

using namespace proxytest;

TEST(ProxyFrame, GoldenClientFrames)
{
    EXPECT_EQ(frameBytes(ProxyFrame::sessionOpen(1, 80)), (Bytes{ 0x0C, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x50, 0, 0, 0 }));
    EXPECT_EQ(frameBytes(ProxyFrame::sessionClose(0x01020304)), (Bytes{ 0x0C, 0, 4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0 }));

    const Bytes ping = frameBytes(ProxyFrame::ping(0xA1B2C3D4, 5000));
    ASSERT_EQ(ping.size(), 18u);
    EXPECT_EQ((Bytes{ ping[0], ping[1] }), (Bytes{ 16, 0 }));
    EXPECT_EQ(wordAt(ping, 2), 0u);
    EXPECT_EQ(wordAt(ping, 6), 0u);
    EXPECT_EQ(wordAt(ping, 10), 0xA1B2C3D4u);
    EXPECT_EQ(wordAt(ping, 14), 5000u);

    const Bytes game{ 3, 0, 'a', 'b', 'c' };
    const Bytes data = frameBytes(ProxyFrame::data(7, 1, 0, game.data(), game.size()));
    ASSERT_EQ(data.size(), game.size() + 14);
    EXPECT_EQ(data[0] | data[1] << 8, static_cast<int>(game.size() + 12));
    EXPECT_EQ(wordAt(data, 2), 7u);
    EXPECT_EQ(wordAt(data, 6), 1u);
    EXPECT_EQ(wordAt(data, 10), 0u);
    EXPECT_EQ(Bytes(data.begin() + 14, data.end()), game);

    // Only 1 <= n and n + 14 <= 65535.
    EXPECT_EQ(ProxyFrame::data(7, 1, 0, game.data(), 0), nullptr);
    const Bytes big(65522, 1);
    EXPECT_NE(ProxyFrame::data(7, 1, 0, big.data(), 65521), nullptr);
    EXPECT_EQ(ProxyFrame::data(7, 1, 0, big.data(), 65522), nullptr);
}

TEST(ProxyFrame, GameFrameMustFitItsBody)
{
    struct Case
    {
        const char* name;
        Bytes body;
        bool taken;
    };
    const Bytes words(12, 0);
    auto with = [&](Bytes tail) {
        Bytes body = words;
        body.insert(body.end(), tail.begin(), tail.end());
        return body;
    };
    const Case cases[] = {
        { "exact", with({ 2, 0, 'h', 'i' }), true },
        { "longer body", with({ 1, 0, 'h', 'i' }), true },
        { "one byte short", with({ 3, 0, 'h', 'i' }), false },
        { "no size field", with({ 2 }), false },
        { "words only", words, false },
    };
    for (const Case& c : cases) {
        const auto frame = ProxyFrame::readGameFrame(c.body.data(), c.body.size());
        EXPECT_EQ(frame != nullptr, c.taken) << c.name;
    }
    const Bytes body = with({ 2, 0, 'h', 'i', 'x' });
    EXPECT_EQ(frameBytes(ProxyFrame::readGameFrame(body.data(), body.size())), (Bytes{ 2, 0, 'h', 'i' }));
}
