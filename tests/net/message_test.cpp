#include "app/core/crypt.h"
#include "app/stdext/exception.h"
#include "net/gamehook.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// Expects the exception text and that the call left the message as it was.
template<typename F>
void expectThrowText(F&& call, const std::string& text)
{
    try {
        call();
        ADD_FAILURE() << "no exception, expected " << text;
    } catch (const stdext::exception& e) {
        EXPECT_EQ(std::string(e.what()), text);
    }
}

std::string bytes(std::initializer_list<int> values)
{
    std::string text;
    for (int value : values)
        text.push_back(static_cast<char>(value));
    return text;
}

class MessageTest : public ::testing::Test
{
protected:
    void SetUp() override { g_gameHook.setClientVersion(1098); }
    void TearDown() override { g_gameHook.setClientVersion(0); }
};

TEST_F(MessageTest, HeaderSpaceFollowsTheClientVersion)
{
    for (auto [version, header] : { std::pair{ 1404, 8 }, std::pair{ 1405, 7 } }) {
        g_gameHook.setClientVersion(static_cast<uint16_t>(version));
        OutputMessage out;
        EXPECT_EQ(out.getWritePos(), header) << version;
        InputMessage in;
        EXPECT_EQ(in.getHeaderPos(), static_cast<uint32_t>(header)) << version;
        // Reset takes the version again.
        g_gameHook.setClientVersion(version == 1404 ? 1405 : 1404);
        out.reset();
        EXPECT_EQ(out.getWritePos(), header == 8 ? 7 : 8);
    }
}

TEST_F(MessageTest, FieldsRoundTripLittleEndian)
{
    OutputMessage out;
    out.addU8(0x12);
    out.addU16(0x3456);
    out.addU32(0x789ABCDE);
    out.addU64(0x0102030405060708ull);
    out.addString("");
    out.addString("hi");
    out.addBytes("raw");
    out.addPaddingBytes(-3, 0xAA);
    out.addPaddingBytes(0, 0xAA);
    out.addPaddingBytes(2, 0xAA);
    EXPECT_EQ(out.getBuffer(), bytes({ 0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 2, 0, 'h', 'i',
                                       'r', 'a', 'w', 0xAA, 0xAA }));
    EXPECT_EQ(out.getMessageSize(), out.getWritePos() - 8);

    InputMessage in;
    in.setBuffer(std::string(out.getBuffer()));
    EXPECT_EQ(in.peekU8(), 0x12);
    EXPECT_EQ(in.getU8(), 0x12);
    EXPECT_EQ(in.getU16(), 0x3456);
    EXPECT_EQ(in.getU32(), 0x789ABCDEu);
    EXPECT_EQ(in.getU64(), 0x0102030405060708ull);
    EXPECT_EQ(in.getString(), "");
    EXPECT_EQ(in.getReadSize(), 17);
    EXPECT_EQ(in.getString(), "hi");
    EXPECT_EQ(in.getUnreadSize(), 5);
}

TEST_F(MessageTest, ReadsStopAtTheMessageEnd)
{
    InputMessage in;
    in.setBuffer(bytes({ 1, 2 }));
    EXPECT_EQ(in.getU16(), 0x0201);
    EXPECT_TRUE(in.eof());

    in.setBuffer(bytes({ 1 }));
    expectThrowText([&] { in.getU16(); }, "InputMessage eof reached");
    EXPECT_EQ(in.getReadSize(), 0);

    in.setBuffer(bytes({ 0x01, 0x02, 0x03 }));
    EXPECT_EQ(in.getU16(), 0x0201);
    EXPECT_EQ(in.getU8(), 3);
    expectThrowText([&] { in.getU8(); }, "InputMessage eof reached");

    // A length larger than the rest throws once the two length bytes are read.
    in.setBuffer(bytes({ 5, 0, 'a' }));
    expectThrowText([&] { in.getString(); }, "InputMessage eof reached");
    EXPECT_EQ(in.getReadSize(), 2);

    // skipBytes is unchecked, but reads still refuse anything past the buffer.
    in.setBuffer(bytes({ 1, 2, 3 }));
    in.skipBytes(65535);
    in.skipBytes(65535);
    expectThrowText([&] { in.getU8(); }, "InputMessage eof reached");
    EXPECT_EQ(in.getBuffer(), bytes({ 1, 2, 3 }));
}

// The framing strips padding with setSize, moves the header with
// reserveHeader and inflates behind the end with appendTail: after each,
// a read reaches exactly the bytes of the message as it now stands.
TEST_F(MessageTest, ReadsFollowEveryChangeOfTheMessageBounds)
{
    const uint8_t three[] = { 1, 2, 3 };
    struct Case
    {
        const char* name;
        std::function<void(InputMessage&)> shape;
        int readable;
    };
    const Case cases[] = {
        { "size cut", [](InputMessage& in) { in.setBuffer(bytes({ 1, 2, 3, 4 })); in.setSize(2); }, 2 },
        { "size grown", [](InputMessage& in) { in.setBuffer(bytes({ 1, 2 })); in.setSize(3); }, 3 },
        { "header moved", [&](InputMessage& in) { in.reset(); in.reserveHeader(4); in.appendBytes(three, 3); }, 3 },
        { "tail added", [&](InputMessage& in) { in.setBuffer(bytes({ 1 })); in.appendTail(three, 3); }, 4 },
        { "reset", [](InputMessage& in) { in.setBuffer(bytes({ 1, 2 })); in.reset(); }, 0 },
        // A size past the buffer is read up to the buffer's end.
        { "size past the buffer",
          [](InputMessage& in) {
              in.setBuffer(bytes({ 1 }));
              in.setSize(InputMessage::BufferSize);
              in.setReadPos(InputMessage::BufferSize - 2);
          },
          2 },
    };
    for (const Case& c : cases) {
        InputMessage in;
        c.shape(in);
        const uint32_t start = in.getReadPos();
        for (int i = 0; i < c.readable; ++i)
            EXPECT_NO_THROW(in.getU8()) << c.name << " byte " << i;
        expectThrowText([&] { in.getU8(); }, "InputMessage eof reached");
        EXPECT_EQ(in.getReadPos(), start + static_cast<uint32_t>(c.readable)) << c.name;
        in.setReadPos(start);
        if (c.readable >= 2)
            EXPECT_NO_THROW(in.peekU16()) << c.name;
        else
            expectThrowText([&] { in.peekU16(); }, "InputMessage eof reached");
    }
}

TEST_F(MessageTest, BufferBounds)
{
    InputMessage in;
    const std::string tooLong(InputMessage::BufferSize - 7, 'x');
    expectThrowText([&] { in.setBuffer(tooLong); }, "InputMessage max buffer size reached");
    EXPECT_EQ(in.getMessageSize(), 0); // reset came first
    in.setBuffer(std::string(InputMessage::BufferSize - 8, 'x'));
    EXPECT_EQ(in.getUnreadSize(), static_cast<int32_t>(InputMessage::BufferSize - 8));
    const uint8_t one = 1;
    expectThrowText([&] { in.appendBytes(&one, InputMessage::BufferSize); }, "InputMessage max buffer size reached");
    expectThrowText([] { InputMessage::requireCapacity(InputMessage::BufferSize + 1); }, "InputMessage max buffer size reached");

    OutputMessage out;
    expectThrowText([&] { out.addString(std::string(OutputMessage::BufferSize + 1, 'a')); }, "string length > 65536");
    out.addPaddingBytes(static_cast<int>(OutputMessage::BufferSize - 10), 0);
    expectThrowText([&] { out.addU32(1); }, "OutputMessage max buffer size reached");
    EXPECT_EQ(out.getWritePos(), 65534);
    out.addU16(1); // fills the buffer exactly
    expectThrowText([&] { out.addU8(1); }, "OutputMessage max buffer size reached");
}

TEST_F(MessageTest, Doubles)
{
    struct Case
    {
        uint8_t precision;
        uint32_t raw;
        double value;
    };
    for (const Case& c : { Case{ 3, 0x7fffffffu, 0.0 }, Case{ 2, 0x80000000u, 0.01 }, Case{ 0, 0u, -2147483647.0 } }) {
        OutputMessage out;
        out.addU8(c.precision);
        out.addU32(c.raw);
        InputMessage in;
        in.setBuffer(std::string(out.getBuffer()));
        EXPECT_DOUBLE_EQ(in.getDouble(), c.value) << c.raw;
    }
}

TEST_F(MessageTest, PadToBlocks)
{
    struct Case
    {
        int size;
        int padding;
        int after;
    };
    for (const Case& c : { Case{ 0, 7, 8 }, Case{ 7, 0, 8 }, Case{ 8, 7, 16 }, Case{ 15, 0, 16 } }) {
        OutputMessage out;
        out.addPaddingBytes(c.size, 0x11);
        out.padToBlocks();
        EXPECT_EQ(out.getMessageSize(), c.after) << c.size;
        EXPECT_EQ(static_cast<uint8_t>(out.getBuffer()[0]), c.padding) << c.size;
    }
    // Block count after padding and a sequence: 16 + 4 → 2.
    OutputMessage out;
    out.addPaddingBytes(9, 1);
    out.padToBlocks();
    out.prependSequence(0);
    out.prependBlockCount();
    EXPECT_EQ(out.getBuffer().substr(0, 2), bytes({ 2, 0 }));
}

TEST_F(MessageTest, PrependsCheckTheHeaderRoom)
{
    OutputMessage out;
    out.addU8(9);
    out.prependSequence(1);
    out.prependU16(2);
    out.prependU16(3);
    expectThrowText([&] { out.prependU8(4); }, "OutputMessage max buffer size reached");
    EXPECT_EQ(out.getBuffer(), bytes({ 3, 0, 2, 0, 1, 0, 0, 0, 9 }));

    // A script moved the size past the buffer end: prepends refuse, the view is cut.
    OutputMessage moved;
    moved.addU8(1);
    moved.setMessageSize(65535);
    expectThrowText([&] { moved.prependChecksum(); }, "OutputMessage max buffer size reached");
    EXPECT_EQ(moved.getBuffer().size(), OutputMessage::BufferSize - 8);
}

class MessageRsaTest : public MessageTest
{
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        g_crypt.rsaSetPublicKey("3233", "17");
        g_crypt.rsaSetPrivateKey("61", "53", "2753");
    }
};

TEST_F(MessageRsaTest, EncryptRsaCoversTheBytesBeforeTheWritePosition)
{
    ASSERT_EQ(g_crypt.rsaGetSize(), 2);
    OutputMessage out;
    out.addU8(0);
    expectThrowText([&] { out.encryptRsa(); }, "insufficient bytes in buffer to encrypt");
    EXPECT_EQ(out.getBuffer(), bytes({ 0 }));
    out.addU8(65);
    out.encryptRsa();
    EXPECT_EQ(out.getBuffer(), bytes({ 2790 >> 8, 2790 & 0xFF }));

    InputMessage in;
    in.setBuffer(std::string(out.getBuffer()));
    EXPECT_TRUE(in.decryptRsa(2));
    EXPECT_EQ(in.getReadSize(), 1);
    EXPECT_EQ(in.getU8(), 65);

    // A script moved the write position back over the header.
    OutputMessage moved;
    moved.addU16(0x4100);
    moved.setWritePos(8);
    expectThrowText([&] { moved.encryptRsa(); }, "insufficient bytes in buffer to encrypt");
    // A block not below the modulus is refused.
    OutputMessage refused;
    refused.addU16(0xFFFF);
    expectThrowText([&] { refused.encryptRsa(); }, "rsa encryption failed");
    EXPECT_EQ(refused.getBuffer(), bytes({ 0xFF, 0xFF }));
}

TEST_F(MessageRsaTest, DecryptRsaAnswersFalseWhenDecryptionFails)
{
    InputMessage in;
    in.setBuffer(bytes({ 0xFF, 0xFF }));
    EXPECT_FALSE(in.decryptRsa(2));
    EXPECT_EQ(in.getReadSize(), 0);
    expectThrowText([&] { in.decryptRsa(3); }, "InputMessage eof reached");
}

TEST_F(MessageTest, ChecksumCoversTheRestOfTheMessage)
{
    OutputMessage out;
    out.addString("checked");
    out.prependChecksum();
    InputMessage in;
    in.setBuffer(std::string(out.getBuffer()));
    EXPECT_TRUE(in.verifyChecksum());
    EXPECT_EQ(in.getString(), "checked");

    std::string corrupt(out.getBuffer());
    corrupt.back() ^= 1;
    in.setBuffer(corrupt);
    EXPECT_FALSE(in.verifyChecksum());
    EXPECT_EQ(in.getReadSize(), 4);
}

}
