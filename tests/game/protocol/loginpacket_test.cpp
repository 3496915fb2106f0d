#include "game/kit/protocolgametest.h"
#include "game/kit/servermessagebuilder.h"

#include "app/core/crypt.h"
#include "game/things/types/thingtypemanager.h"
#include "net/gamefeature.h"

#include <gtest/gtest.h>

namespace qentest {
namespace {

using Bytes = ServerMessageBuilder;

class LoginPacketTest : public ProtocolGameTest
{
protected:
    void login(const ProtocolShape& shape, const std::string& extendedData = {})
    {
        useShape(shape);
        g_game.loginWorld("123", "secret", "Antica", "127.0.0.1", 7172, "Knight", "", "session-key");
        if (!extendedData.empty()) {
            exposeProtocol();
            ASSERT_EQ(m_script.run("protocol.getLoginExtendedData = function() return '" + extendedData + "' end"), "");
        }
        m_game->open();
    }

    // The packet with its last key-size bytes deciphered.
    static std::string deciphered(std::string packet)
    {
        const int size = g_crypt.rsaGetSize();
        EXPECT_GE(packet.size(), static_cast<size_t>(size));
        auto* tail = reinterpret_cast<uint8_t*>(packet.data() + packet.size() - static_cast<size_t>(size));
        EXPECT_TRUE(g_crypt.rsaDecrypt(tail, size));
        return packet;
    }

    std::string xteaWords() const
    {
        Bytes words;
        for (const uint32_t word : m_game->getXteaKey())
            words.u32(word);
        return words.bytes();
    }

    static std::string padded(std::string block)
    {
        block.resize(std::max(block.size(), static_cast<size_t>(g_crypt.rsaGetSize())), '\0');
        return block;
    }
};

TEST_F(LoginPacketTest, Client772)
{
    login(ProtocolShape::client772());
    const std::vector<std::string> sent = m_game->takeSent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string block = Bytes().u8(0).raw(xteaWords()).u8(0).u32(123).string("Knight").string("secret").bytes();
    EXPECT_EQ(deciphered(sent[0]), Bytes().u8(0x0A).u16(g_game.getOs()).u16(772).raw(padded(block)).bytes());
    EXPECT_EQ(sent[0].size(), 5u + 128u);
    EXPECT_TRUE(m_game->getFraming().isXteaEnabled());
    EXPECT_FALSE(m_game->getFraming().isChecksumEnabled());
    EXPECT_EQ(hooks(), "");
}

TEST_F(LoginPacketTest, NewestVersionsAnswerTheChallengeOnce)
{
    ProtocolShape shape(1334, { 1, 3, 24, 62, 63, 64, 69, 90 });
    login(shape);
    EXPECT_EQ(m_game->takeSent(), (std::vector<std::string>{ "Antica\n" }));

    const std::string challenge = Bytes(shape).u8(0x1F).u32(0xA1B2C3D4).u8(0x5E).bytes();
    m_game->receive(challenge);
    const std::vector<std::string> sent = m_game->takeSent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string block =
        Bytes().u8(0).raw(xteaWords()).u8(0).string("session-key").string("Knight").u32(0xA1B2C3D4).u8(0x5E).bytes();
    const std::string clear =
        Bytes().u8(0x0A).u16(g_game.getOs()).u16(1334).u32(1334).string("1334").string(g_things.getAppearancesHash()).u8(0).bytes();
    EXPECT_EQ(deciphered(sent[0]), clear + padded(block));
    EXPECT_TRUE(m_game->getFraming().isXteaEnabled());
    EXPECT_TRUE(m_game->getFraming().isChecksumEnabled());
    EXPECT_TRUE(m_game->getFraming().isSequenced());

    m_game->receive(challenge);
    EXPECT_TRUE(m_game->takeSent().empty());
    EXPECT_EQ(takeLog(), (std::vector<std::string>{ "a second login challenge was ignored" }));
}

TEST_F(LoginPacketTest, OptionalClearFields)
{
    struct Case
    {
        const char* name;
        ProtocolShape shape;
        std::string clear;
    };
    // The revision and the appearances hash are whatever the thing types last read.
    const std::vector<Case> cases = {
        { "content revision below 1334", ProtocolShape(1100, { 63, 65 }),
          Bytes().u8(0x0A).u16(0).u16(1100).u16(g_things.getContentRevision()).bytes() },
        { "no content revision from 1334", ProtocolShape(1334, { 63, 65 }),
          Bytes().u8(0x0A).u16(0).u16(1334).string("1334").string(g_things.getAppearancesHash()).bytes() },
        { "client version text from 1281", ProtocolShape(1281, { 63, 64 }),
          Bytes().u8(0x0A).u16(0).u16(1281).u32(1281).string("1281").bytes() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        login(c.shape);
        std::vector<std::string> sent = m_game->takeSent();
        ASSERT_FALSE(sent.empty());
        std::string expected = c.clear;
        const uint16_t os = g_game.getOs();
        expected[1] = static_cast<char>(os & 0xFF);
        expected[2] = static_cast<char>(os >> 8);
        EXPECT_EQ(sent.back().substr(0, expected.size()), expected);
        EXPECT_EQ(sent.back().size(), expected.size() + 128u);
        g_game.cancelLogin();
    }
}

TEST_F(LoginPacketTest, AccountNamesAndAuthenticator)
{
    login(ProtocolShape(772, { 2, 63, 67 }));
    const std::vector<std::string> sent = m_game->takeSent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string block = Bytes().u8(0).raw(xteaWords()).u8(0).string("123").string("Knight").string("secret").string("").bytes();
    EXPECT_EQ(deciphered(sent[0]).substr(5), padded(block));
}

TEST_F(LoginPacketTest, ExtendedDataPastTheKeySizeIsNotPadded)
{
    const std::string extra(200, 'x');
    login(ProtocolShape::client772(), extra);
    const std::vector<std::string> sent = m_game->takeSent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string body =
        Bytes().u8(0x0A).u16(g_game.getOs()).u16(772).u8(0).raw(xteaWords()).u8(0).u32(123).string("Knight").string("secret").string(extra).bytes();
    ASSERT_EQ(sent[0].size(), body.size());
    const size_t tail = body.size() - 128;
    EXPECT_EQ(sent[0].substr(0, tail), body.substr(0, tail)) << "only the last key-size bytes are enciphered";
    EXPECT_NE(sent[0].substr(tail), body.substr(tail));
    EXPECT_EQ(deciphered(sent[0]), body);
}

}
}
