#include "connection_support.h"
#include "framing_support.h"

#include "app/stdext/string.h"
#include "net/gamehook.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "net/packetframing.h"
#include "net/xtea.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace nettest;

namespace {

const xtea::Key TestKey{ 0x01234567, 0x89ABCDEF, 0x0F1E2D3C, 0x4B5A6978 };

std::string bytes(std::initializer_list<int> values)
{
    std::string text;
    for (int value : values)
        text.push_back(static_cast<char>(value));
    return text;
}

uint32_t word(const std::string& text, size_t at)
{
    uint32_t value;
    std::memcpy(&value, text.data() + at, 4);
    return value;
}

std::string deciphered(std::string text, size_t at)
{
    xtea::decrypt(reinterpret_cast<uint8_t*>(text.data() + at), text.size() - at, TestKey);
    return text.substr(at);
}

void setKey(PacketFraming& framing) { framing.setXteaKey(TestKey[0], TestKey[1], TestKey[2], TestKey[3]); }

void configure(PacketFraming& framing, const ServerFlags& flags)
{
    setKey(framing);
    if (flags.checksum)
        framing.enableChecksum();
    if (flags.sequence)
        framing.enableSequencedPackets();
    if (flags.xtea)
        framing.enableXteaEncryption();
}

class FramingTest : public ::testing::Test
{
protected:
    void TearDown() override { g_gameHook.setClientVersion(0); }

    std::string framed(const std::string& body)
    {
        OutputMessage out;
        out.addBytes(body);
        framing.frame(out);
        return std::string(out.getBuffer());
    }

    // Runs a whole frame through the receive steps; the unread bytes, or
    // nothing when a step refused it.
    std::optional<std::string> receive(PacketFraming& receiver, const std::string& frame)
    {
        receiver.prepareReceive(in);
        const int32_t length = receiver.receiveHeader(in, reinterpret_cast<const uint8_t*>(frame.data()));
        if (length < 0)
            return std::nullopt;
        EXPECT_EQ(static_cast<size_t>(length), frame.size() - 2);
        if (!receiver.receiveBody(in, reinterpret_cast<const uint8_t*>(frame.data()) + 2, static_cast<uint16_t>(length)))
            return std::nullopt;
        return std::string(reinterpret_cast<const char*>(in.getReadBuffer()), static_cast<size_t>(in.getUnreadSize()));
    }

    PacketFraming framing;
    InputMessage in;
};

TEST(Xtea, KnownAnswerBlocks)
{
    struct Case
    {
        xtea::Key key;
        uint32_t plain[2];
        uint32_t cipher[2];
    };
    const Case cases[] = {
        { { 0, 0, 0, 0 }, { 0, 0 }, { 0xdee9d4d8, 0xf7131ed9 } },
        { { 0x00010203, 0x04050607, 0x08090a0b, 0x0c0d0e0f }, { 0x41424344, 0x45464748 }, { 0x497df3d0, 0x72612cb5 } },
    };
    for (const Case& c : cases) {
        // 32 + 4 + 1 copies: the wide, narrow and single-block paths agree.
        constexpr int Blocks = 37;
        uint32_t words[2 * Blocks];
        for (int i = 0; i < Blocks; ++i) {
            words[2 * i] = c.plain[0];
            words[2 * i + 1] = c.plain[1];
        }
        xtea::encrypt(reinterpret_cast<uint8_t*>(words), sizeof(words), c.key);
        for (int i = 0; i < Blocks; ++i) {
            EXPECT_EQ(words[2 * i], c.cipher[0]) << i;
            EXPECT_EQ(words[2 * i + 1], c.cipher[1]) << i;
        }
        xtea::decrypt(reinterpret_cast<uint8_t*>(words), sizeof(words), c.key);
        for (int i = 0; i < Blocks; ++i) {
            EXPECT_EQ(words[2 * i], c.plain[0]) << i;
            EXPECT_EQ(words[2 * i + 1], c.plain[1]) << i;
        }
    }
}

// Block-by-block XTEA as published, to hold every register width against.
void referenceCipher(uint8_t* data, size_t size, const xtea::Key& key, bool encrypt)
{
    for (size_t at = 0; at + 8 <= size; at += 8) {
        uint32_t v0, v1;
        std::memcpy(&v0, data + at, 4);
        std::memcpy(&v1, data + at + 4, 4);
        uint32_t sum = encrypt ? 0 : 0x9e3779b9u * 32;
        for (int round = 0; round < 32; ++round) {
            if (encrypt) {
                v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
                sum += 0x9e3779b9u;
                v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
            } else {
                v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
                sum -= 0x9e3779b9u;
                v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
            }
        }
        std::memcpy(data + at, &v0, 4);
        std::memcpy(data + at + 4, &v1, 4);
    }
}

TEST(Xtea, EveryWidthMatchesBlockByBlock)
{
    // Full passes, padded rests of every length, a lone block, a trailing
    // part block that stays as it is, and bytes past the end left alone.
    std::vector<size_t> sizes;
    for (size_t size = 0; size <= 1100; ++size)
        sizes.push_back(size);
    for (size_t size : { 2048, 2056, 3000, 4095, 65536 })
        sizes.push_back(size);
    for (const auto width : { xtea::Width::Bits128, xtea::Width::Bits256, xtea::Width::Bits512 }) {
        if (!xtea::supports(width))
            continue;
        SCOPED_TRACE(static_cast<int>(width));
        for (const size_t size : sizes) {
            std::vector<uint8_t> data(size + 8);
            for (size_t i = 0; i < data.size(); ++i)
                data[i] = static_cast<uint8_t>(i * 131 + size);
            std::vector<uint8_t> expected = data;
            xtea::encrypt(width, data.data(), size, TestKey);
            referenceCipher(expected.data(), size, TestKey, true);
            ASSERT_EQ(data, expected) << "encrypt " << size;
            xtea::decrypt(width, data.data(), size, TestKey);
            referenceCipher(expected.data(), size, TestKey, false);
            ASSERT_EQ(data, expected) << "decrypt " << size;
        }
    }
}

TEST_F(FramingTest, GoldenClassicFrames)
{
    g_gameHook.setClientVersion(1098);
    EXPECT_EQ(framed("abc"), bytes({ 3, 0, 'a', 'b', 'c' }));

    framing.enableChecksum();
    framing.enableXteaEncryption();
    setKey(framing);
    const std::string frame = framed("B");
    ASSERT_EQ(frame.size(), 14u);
    EXPECT_EQ(frame.substr(0, 2), bytes({ 12, 0 }));
    EXPECT_EQ(word(frame, 2), stdext::adler32(reinterpret_cast<const uint8_t*>(frame.data()) + 6, 8));
    EXPECT_EQ(deciphered(frame, 6), bytes({ 1, 0, 'B', 0, 0, 0, 0, 0 }));
}

TEST_F(FramingTest, GoldenBlockFrames)
{
    g_gameHook.setClientVersion(1405);
    framing.enableChecksum();
    framing.enableSequencedPackets();

    std::string frame = framed("1234567");
    ASSERT_EQ(frame.size(), 14u);
    EXPECT_EQ(frame.substr(0, 2), bytes({ 1, 0 }));
    EXPECT_EQ(word(frame, 2), 0u);
    EXPECT_EQ(frame.substr(6), bytes({ 0, '1', '2', '3', '4', '5', '6', '7' }));

    framing.enableXteaEncryption();
    setKey(framing);
    frame = framed("12345");
    ASSERT_EQ(frame.size(), 14u);
    EXPECT_EQ(frame.substr(0, 2), bytes({ 1, 0 }));
    EXPECT_EQ(word(frame, 2), 1u); // the second numbered frame
    EXPECT_EQ(deciphered(frame, 6), bytes({ 2, '1', '2', '3', '4', '5', 0, 0 }));
    EXPECT_EQ(framing.getSendSequence(), 2u);
}

TEST_F(FramingTest, FrameRefusesAMessageAScriptRearranged)
{
    g_gameHook.setClientVersion(1098);
    OutputMessage out;
    out.addU32(7);
    out.setMessageSize(2);
    const std::string before(out.getBuffer());
    EXPECT_THROW(framing.frame(out), stdext::exception);
    EXPECT_EQ(out.getBuffer(), before);

    // No room for the cipher padding: refused before anything changed.
    g_gameHook.setClientVersion(1405);
    OutputMessage full;
    full.addPaddingBytes(65528, 1); // a whole block: seven bytes of padding would pass the end
    EXPECT_THROW(framing.frame(full), stdext::exception);
    EXPECT_EQ(full.getMessageSize(), 65528);
    EXPECT_EQ(full.getHeaderPos(), 7u);
}

struct RoundTrip
{
    uint16_t version;
    bool checksum;
    bool xtea;
    bool sequence;
    int compression; // 0 plain, 1 per message, 2 stream
};

std::string describe(const RoundTrip& c)
{
    return std::to_string(c.version) + (c.checksum ? " checksum" : "") + (c.xtea ? " xtea" : "") + (c.sequence ? " sequence" : "") +
           (c.compression == 1 ? " deflate" : c.compression == 2 ? " stream" : "");
}

// What stays unread: the payload, after the padding count of a block frame
// that was not deciphered, and before the zeros of a classic cipher.
bool holdsPayload(const std::string& got, const std::string& payload, const RoundTrip& c, bool inflated)
{
    if (inflated)
        return got == payload;
    const size_t offset = c.version >= 1405 && !c.xtea ? 1 : 0;
    const bool exact = c.version >= 1405 ? c.xtea : !c.xtea;
    if (got.compare(offset, payload.size(), payload) != 0)
        return false;
    return !exact || got.size() == payload.size();
}

TEST_F(FramingTest, SendThenReceiveEveryFlagSet)
{
    std::vector<RoundTrip> cases;
    for (uint16_t version : { 1404, 1405 })
        for (bool checksum : { false, true })
            for (bool xtea : { false, true })
                for (bool sequence : { false, true })
                    for (int compression : { 0, 1, 2 }) {
                        // Numbered frames always come with the checksum flag; only
                        // numbered frames carry the compression bit.
                        // Block frames always carry the 4-byte field, and only
                        // deciphering strips their padding count.
                        if ((sequence && !checksum) || (compression && !sequence))
                            continue;
                        if (version >= 1405 && (!checksum || (compression && !xtea)))
                            continue;
                        cases.push_back({ version, checksum, xtea, sequence, compression });
                    }
    ASSERT_EQ(cases.size(), 16u);

    const std::vector<std::string> payloads = { "first message", std::string(3000, 'q') + "second", "x" };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(describe(c));
        g_gameHook.setClientVersion(c.version);
        const ServerFlags flags{ c.checksum, c.sequence, c.xtea };
        PacketFraming client;
        PacketFraming server;
        configure(client, flags);
        setKey(server);

        // What the client frames, the same flags receive.
        PacketFraming receiver;
        configure(receiver, flags);
        for (const auto& payload : payloads) {
            OutputMessage out;
            out.addBytes(payload);
            client.frame(out);
            auto got = receive(receiver, std::string(out.getBuffer()));
            ASSERT_TRUE(got.has_value());
            EXPECT_TRUE(holdsPayload(*got, payload, c, false));
        }

        // Frames from a server, compressed as the case says.
        Deflater deflater(c.compression == 2);
        for (size_t i = 0; i < payloads.size(); ++i) {
            const bool compressed = c.compression != 0;
            const std::string body = compressed ? deflater.compress(payloads[i], i == 2) : payloads[i];
            const auto got = receive(client, serverFrame(body, flags, server, 5, compressed));
            ASSERT_TRUE(got.has_value()) << i;
            EXPECT_TRUE(holdsPayload(*got, payloads[i], c, compressed)) << i;
        }
        EXPECT_EQ(client.getInflateMode(), c.compression);
    }
}

TEST_F(FramingTest, ChecksumMismatchDumpsTheHeader)
{
    g_gameHook.setClientVersion(1098);
    framing.enableChecksum();
    OutputMessage out;
    out.addBytes("abc");
    framing.frame(out);
    std::string frame(out.getBuffer());
    frame.back() ^= 0x20;
    LogCapture log;
    EXPECT_FALSE(receive(framing, frame).has_value());
    const std::string header = stdext::format("07 00 {:02X} {:02X} {:02X} {:02X} ", static_cast<uint8_t>(frame[2]), static_cast<uint8_t>(frame[3]),
                                              static_cast<uint8_t>(frame[4]), static_cast<uint8_t>(frame[5]));
    EXPECT_TRUE(log.contains("got a network message with invalid checksum, header: " + header + ", size: 9")) << header;
}

struct BadFrame
{
    const char* name;
    uint16_t version;
    ServerFlags flags;
    std::function<std::string(PacketFraming&)> build;
    const char* line;
};

TEST_F(FramingTest, BadFramesAreRefusedWithTheirLine)
{
    auto raw = [](std::string text) { return [text](PacketFraming&) { return text; }; };
    std::string bomb;
    {
        Deflater deflater(false);
        bomb = deflater.compress(std::string(1 << 20, 'a'));
    }
    const BadFrame cases[] = {
        { "size 0", 1098, {}, raw(bytes({ 0, 0 })), "invalid packet size = 0" },
        { "block count 8192", 1405, {}, raw(bytes({ 0, 0x20 })), "invalid packet size = 65540" },
        { "short body with checksum", 1098, { true }, raw(bytes({ 3, 0, 1, 2, 3 })), "InputMessage eof reached" },
        { "classic 65535 with 8 header bytes", 1098, { true, false, true },
          [](PacketFraming&) { return bytes({ 0xFF, 0xFF }) + std::string(65535, '\0'); }, "InputMessage max buffer size reached" },
        { "ciphered size not a multiple of 8", 1098, { false, false, true }, raw(bytes({ 5, 0, 1, 2, 3, 4, 5 })),
          "invalid encrypted network message" },
        { "inner length too large", 1098, { false, false, true },
          [](PacketFraming& cipher) {
              std::string block = bytes({ 7, 0, 'a', 'b', 'c', 'd', 'e', 'f' });
              OutputMessage out;
              out.addBytes(block);
              out.prependU16(999);
              xtea::encrypt(const_cast<uint8_t*>(out.getHeaderBuffer()) + 2, 8, TestKey);
              (void)cipher;
              return bytes({ 8, 0 }) + std::string(out.getBuffer().substr(2));
          },
          "invalid decrypted network message" },
        { "padding count too large", 1405, { true, true, true },
          [](PacketFraming&) {
              std::string block = bytes({ 9, 'a', 'b', 'c', 'd', 'e', 'f', 'g' });
              xtea::encrypt(reinterpret_cast<uint8_t*>(block.data()), 8, TestKey);
              return bytes({ 1, 0, 0, 0, 0, 0 }) + block;
          },
          "invalid decrypted network message" },
        { "corrupt deflate", 1098, { true, true },
          [](PacketFraming& cipher) { return serverFrame(bytes({ 0xFF, 0xFF, 0xFF, 0x01 }), { true, true }, cipher, 0, true); },
          "failed to decompress message - " },
        { "inflation bomb", 1098, { true, true }, [&](PacketFraming& cipher) { return serverFrame(bomb, { true, true }, cipher, 0, true); },
          "failed to decompress message - " },
        { "wrong checksum", 1098, { true }, raw(bytes({ 5, 0, 1, 2, 3, 4, 'x' })), "got a network message with invalid checksum" },
    };
    for (const BadFrame& c : cases) {
        SCOPED_TRACE(c.name);
        g_gameHook.setClientVersion(c.version);
        PacketFraming receiver;
        configure(receiver, c.flags);
        PacketFraming cipher;
        setKey(cipher);
        LogCapture log;
        const std::string frame = c.build(cipher);
        receiver.prepareReceive(in);
        const int32_t length = receiver.receiveHeader(in, reinterpret_cast<const uint8_t*>(frame.data()));
        bool refused = length < 0;
        if (!refused)
            refused = !receiver.receiveBody(in, reinterpret_cast<const uint8_t*>(frame.data()) + 2,
                                            static_cast<uint16_t>(std::min<size_t>(static_cast<size_t>(length), frame.size() - 2)));
        EXPECT_TRUE(refused);
        EXPECT_TRUE(log.contains(c.line));
    }
}

TEST_F(FramingTest, XteaKeysComeFromTheSystemSource)
{
    framing.generateXteaKey();
    const auto first = framing.getXteaKey();
    framing.generateXteaKey();
    ASSERT_EQ(first.size(), 4u);
    EXPECT_NE(first, framing.getXteaKey());
}

}
