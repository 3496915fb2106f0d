#include "server_support.h"

#include <cstring>
#include <functional>

namespace servertest {
namespace {

using namespace std::string_literals;
using Kind = ServerEvent::Kind;

const std::string LoginHeader = "\x0A\x02\x00\x04\x03"s; // game login, version 772

std::string enciphered(const loopback::RsaKeyPair& key, std::string plain)
{
    plain.resize(key.size(), '\0');
    EXPECT_TRUE(key.encrypt(reinterpret_cast<uint8_t*>(plain.data()), plain.size()));
    return plain;
}

std::string keyWords()
{
    std::string words(16, '\0');
    std::memcpy(words.data(), TestKey.data(), 16);
    return words;
}

struct MalformedCase
{
    const char* name;
    bool inGame;
    std::function<void(PlainClient&, const loopback::RsaKeyPair&)> send;
    // The drop reason the server records; none when the client just goes away.
    const char* reason;
};

class MalformedInputTest : public ServerTest, public ::testing::WithParamInterface<MalformedCase>
{
};

TEST_P(MalformedInputTest, DropsTheConnectionAndServesTheNext)
{
    const MalformedCase& c = GetParam();
    std::unique_ptr<PlainClient> client = c.inGame ? enterGame() : connect();
    c.send(*client, server->key());
    EXPECT_TRUE(client->closedByServer());
    if (c.reason) {
        EXPECT_TRUE(sawEvent(Kind::Dropped, c.reason));
    } else {
        for (const ServerEvent& event : server->events().snapshot())
            EXPECT_NE(event.kind, Kind::Dropped) << event.detail;
    }

    std::string first;
    auto next = enterGame(&first);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(static_cast<uint8_t>(first[0]), 0x0A);
}

INSTANTIATE_TEST_SUITE_P(Frames, MalformedInputTest, ::testing::Values(
    MalformedCase{ "UnknownFirstOpcode", false, [](PlainClient& c, const auto&) { c.sendFrame("\x05" "abc"); }, "first message opens with 0x05" },
    MalformedCase{ "OversizedLength", false, [](PlainClient& c, const auto&) { c.sendRaw("\x60\xEA" "abcd"s); }, "frame size 60000" },
    MalformedCase{ "ZeroLength", false, [](PlainClient& c, const auto&) { c.sendRaw("\x00\x00"s); }, "frame size 0" },
    MalformedCase{ "CutFrame", false,
                   [](PlainClient& c, const auto&) {
                       c.sendRaw("\x64\x00" "0123456789"s);
                       c.shutdownSend();
                   },
                   nullptr },
    MalformedCase{ "LoginShorterThanRsaBlock", false, [](PlainClient& c, const auto&) { c.sendFrame(LoginHeader + std::string(20, '\0')); },
                   "shorter than the RSA block" },
    MalformedCase{ "RsaBlockAboveModulus", false, [](PlainClient& c, const auto& key) { c.sendFrame(LoginHeader + std::string(key.size(), '\xFF')); },
                   "not below the modulus" },
    MalformedCase{ "RsaBlockWithoutLeadingZero", false,
                   [](PlainClient& c, const auto& key) { c.sendFrame(LoginHeader + enciphered(key, "\x01"s + keyWords())); },
                   "does not open with a zero byte" },
    MalformedCase{ "LoginFieldsCutShort", false,
                   [](PlainClient& c, const auto& key) {
                       c.sendFrame(LoginHeader + enciphered(key, "\x00"s + keyWords() + "\x00\x04\x88\x01\x00\xFF\xFF"s));
                   },
                   "cut short" },
    MalformedCase{ "CipherNotWholeBlocks", true, [](PlainClient& c, const auto&) { c.sendRaw("\x05\x00" "abcde"s); }, "not whole blocks" },
    MalformedCase{ "InnerLengthBeyondFrame", true,
                   [](PlainClient& c, const auto&) {
                       std::string block = "\x64\x00\x00\x00\x00\x00\x00\x00"s;
                       loopback::FrameCodec::encipher(reinterpret_cast<uint8_t*>(block.data()), block.size(), TestKey);
                       c.sendRaw("\x08\x00"s + block);
                   },
                   "inner length 100" },
    MalformedCase{ "TalkCutShort", true, [](PlainClient& c, const auto&) { c.sendFrame("\x96\x01\x32\x00hi"s); }, "cut short" },
    MalformedCase{ "AutoWalkPastItsMessage", true, [](PlainClient& c, const auto&) { c.sendFrame("\x64\x0A\x03\x03"s); }, "cut short" },
    MalformedCase{ "OversizedInGame", true, [](PlainClient& c, const auto&) { c.sendRaw("\xFF\xFF"s); }, "frame size 65535" }),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

}
}
