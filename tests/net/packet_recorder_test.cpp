#include "packet_support.h"

#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "net/packetrecorder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

using nettest::FakeProxyManager;
using nettest::packetOf;

namespace {

using PacketRecorderTest = nettest::PacketRecordTest;

OutputMessagePtr messageOf(const std::string& bytes)
{
    auto message = std::make_shared<OutputMessage>();
    message->addBytes(bytes);
    return message;
}

TEST_F(PacketRecorderTest, LinesCarryDirectionTimeAndHexBody)
{
    {
        PacketRecorder recorder("game.rec");
        ASSERT_TRUE(recorder.isOpen());
        setNow(m_now + 5);
        InputMessage received;
        received.setBuffer(std::string("\x00\x01", 2));
        recorder.recordReceived(received);
        setNow(m_now + 1229);
        received.setBuffer(std::string("\x0a\xff\x00", 3));
        recorder.recordReceived(received);
        received.setBuffer("");
        recorder.recordReceived(received);
        recorder.recordSent(*messageOf("login"), false);
        recorder.recordSent(*messageOf("\x14"), false);
    }
    EXPECT_EQ(readFile("records/game.rec"), "< 5 0001\n< 1234 0aff00\n< 1234 \n> 1234 14\n");
    struct stat status;
    ASSERT_EQ(::stat("records/game.rec", &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// Everything up to the first framed message is left out: the world-name
// line from 1200 on, and the login block in every version.
TEST_F(PacketRecorderTest, LoginNeverReachesTheFile)
{
    FakeProxyManager proxies;
    for (uint16_t version : { 1199, 1200 }) {
        SCOPED_TRACE(version);
        g_gameHook.setClientVersion(version);
        g_gameHook.setWorldName("Aurora");
        const std::string name = "v" + std::to_string(version);
        {
            auto protocol = makeProtocol(true);
            protocol->setRecorder(std::make_shared<PacketRecorder>(name));
            protocol->connect("proxy", 7171);
            protocol->send(messageOf("secret login"));
            protocol->send(messageOf("\x01\x02"));
            proxies.sessions.back().onPacket(packetOf(nettest::serverFrame("\x0a", { true, version >= 1200 }, serverCipher(), 0, false)));
            Connection::poll();
            EXPECT_EQ(protocol->bodies, std::vector<std::string>{ "\x0a" });
        }
        EXPECT_EQ(readFile("records/" + name), "> 0 0102\n< 0 0a\n");
    }
}

TEST_F(PacketRecorderTest, UnsafeNamesAndUncreatableFilesAreRefused)
{
    for (const char* name : { "../x", "/tmp/x", "a/b", "", ".", "..", "a b" }) {
        SCOPED_TRACE(name);
        nettest::LogCapture log;
        PacketRecorder recorder(name);
        EXPECT_FALSE(recorder.isOpen());
        EXPECT_TRUE(log.contains("Invalid packet record name"));
    }
    EXPECT_FALSE(std::filesystem::exists("records"));
    EXPECT_FALSE(std::filesystem::exists("x"));

    // A planted link is not followed; its target stays as it was.
    std::filesystem::create_directories("records");
    { std::ofstream("target") << "keep"; }
    std::filesystem::create_symlink(m_directory / "target", "records/link.rec");
    {
        nettest::LogCapture log;
        PacketRecorder recorder("link.rec");
        EXPECT_FALSE(recorder.isOpen());
        EXPECT_TRUE(log.contains("Unable to create packet record records/link.rec"));
        recorder.recordReceived(InputMessage());
    }
    EXPECT_EQ(readFile("target"), "keep");

    // "records" that is no folder: logged, nothing written anywhere.
    std::filesystem::remove_all("records");
    { std::ofstream("records") << ""; }
    nettest::LogCapture log;
    PacketRecorder recorder("game.rec");
    EXPECT_FALSE(recorder.isOpen());
    EXPECT_TRUE(log.contains("Unable to create packet record"));
}

}
