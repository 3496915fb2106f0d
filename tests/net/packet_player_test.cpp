#include "packet_support.h"

#include "net/outputmessage.h"
#include "net/packetplayer.h"
#include "net/packetrecorder.h"

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

class PacketPlayerTest : public nettest::PacketRecordTest
{
protected:
    std::shared_ptr<nettest::RecordingProtocol> replay(const std::string& text)
    {
        writeRecord("game.rec", text);
        auto protocol = makeProtocol();
        protocol->playRecord(std::make_shared<PacketPlayer>("game.rec"));
        return protocol;
    }
};

std::string hexOf(const std::vector<uint8_t>& bytes)
{
    std::string text;
    for (uint8_t byte : bytes)
        text += stdext::format("{:02x}", byte);
    return text;
}

TEST_F(PacketPlayerTest, ReplaysReceivedLinesAtTheirPaceThenEnds)
{
    auto protocol = replay("< 0 0a\n> 10 14\n< 100 0b\n");
    EXPECT_EQ(protocol->connects, 1);
    EXPECT_FALSE(protocol->isConnected());
    advance(49);
    EXPECT_TRUE(protocol->bodies.empty());
    advance(1);
    EXPECT_EQ(protocol->bodies, Strings{ "\x0a" });
    advance(49);
    EXPECT_EQ(protocol->bodies.size(), 1u);
    advance(1);
    EXPECT_EQ(protocol->bodies, (Strings{ "\x0a", "\x0b" }));
    EXPECT_EQ(protocol->errors, std::vector<int>{ boost::asio::error::eof });
    advance(1000);
    EXPECT_EQ(protocol->errors.size(), 1u);
}

TEST_F(PacketPlayerTest, ReadsLineByLineAsTheRecorderWrites)
{
    struct Case
    {
        const char* text;
        const char* parsed; // time:hex, one per received line
    };
    const Case cases[] = {
        { "< 5 0a\n< 5 0b\n", "5:0a 5:0b" },
        { "x 5 0a\n< 6 0b\n", "6:0b" },
        { "< 5 0a\n< abc 0b\n< 7 0c\n", "5:0a" },
        { "< 5 abc\n", "5:ab0c" },
        { "< 5 g1z\n", "5:0000" },
        { "< 5 \n< 6 0b\n", "5: 6:0b" },
        { "< 99999999999999999999 0a\n< 1 0b\n", "" },
        { "< -3 0a\r\n\n< 4 0b", "-3:0a 4:0b" },
        { "< 5 0a\n< 100", "5:0a" },
        { "< 5 0a\n< 100 0", "5:0a 100:00" },
        { "> 1 14\n", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string parsed;
        for (const auto& [time, bytes] : PacketPlayer::parse(c.text))
            parsed += (parsed.empty() ? "" : " ") + std::to_string(time) + ":" + hexOf(*bytes);
        EXPECT_EQ(parsed, c.parsed);
    }
}

TEST_F(PacketPlayerTest, SameTimeArrivesInOneStepInFileOrder)
{
    auto protocol = replay("< 60 01\n< 60 02\n< 60 03\n");
    advance(60);
    EXPECT_EQ(protocol->bodies, (Strings{ "\x01", "\x02", "\x03" }));
}

TEST_F(PacketPlayerTest, LeaveGameMessageEndsTheReplayAtOnce)
{
    auto protocol = replay("< 0 0a\n< 100 0b\n");
    advance(50);
    auto other = std::make_shared<OutputMessage>();
    other->addU8(0x96);
    protocol->send(other);
    EXPECT_EQ(other->getMessageSize(), 1); // taken by the player, not reset
    Connection::poll();
    EXPECT_TRUE(protocol->errors.empty());
    auto leave = std::make_shared<OutputMessage>();
    leave->addU8(0x14);
    protocol->send(leave);
    Connection::poll();
    EXPECT_EQ(protocol->errors, std::vector<int>{ boost::asio::error::eof });
    advance(100);
    EXPECT_EQ(protocol->bodies, Strings{ "\x0a" });
}

TEST_F(PacketPlayerTest, ReplayedMessagesSkipFramingAndRecording)
{
    auto protocol = replay("< 0 0a0b\n< 0 \n");
    protocol->enableChecksum();
    protocol->enableXteaEncryption();
    protocol->setRecorder(std::make_shared<PacketRecorder>("again.rec"));
    advance(50);
    EXPECT_EQ(protocol->bodies, (Strings{ "\x0a\x0b", "" }));
    EXPECT_TRUE(protocol->errors.size() == 1u);
    protocol.reset();
    EXPECT_EQ(readFile("records/again.rec"), "");
}

TEST_F(PacketPlayerTest, EmptyBodyRoundTripsThroughARecord)
{
    {
        PacketRecorder recorder("empty.rec");
        InputMessage empty;
        empty.setBuffer("");
        recorder.recordReceived(empty);
        empty.setBuffer("\x01");
        recorder.recordReceived(empty);
    }
    auto protocol = makeProtocol();
    protocol->playRecord(std::make_shared<PacketPlayer>("empty.rec"));
    advance(50);
    EXPECT_EQ(protocol->bodies, (Strings{ "", "\x01" }));
}

TEST_F(PacketPlayerTest, MissingOrRefusedFileEndsAfterTheStartDelay)
{
    for (const char* name : { "missing.rec", "../game.rec" }) {
        SCOPED_TRACE(name);
        nettest::LogCapture log;
        auto protocol = makeProtocol();
        protocol->playRecord(std::make_shared<PacketPlayer>(name));
        EXPECT_TRUE(log.contains(name));
        advance(49);
        EXPECT_TRUE(protocol->errors.empty());
        advance(1);
        EXPECT_EQ(protocol->errors, std::vector<int>{ boost::asio::error::eof });
    }
}

TEST_F(PacketPlayerTest, HugeTimeWaitsWithoutOverflow)
{
    auto protocol = replay("< 9223372036854775807 0a\n");
    advance(50);
    advance(100000);
    EXPECT_TRUE(protocol->bodies.empty());
    EXPECT_TRUE(protocol->errors.empty());
    protocol->disconnect();
}

}
