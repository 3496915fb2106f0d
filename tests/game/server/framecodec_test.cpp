#include "game/server/peer/framecodec.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

using loopback::FrameCodec;

uint32_t word(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

std::string words(uint32_t v0, uint32_t v1)
{
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &v0, 4);
    std::memcpy(bytes.data() + 4, &v1, 4);
    return bytes;
}

constexpr FrameCodec::Key Key{ 0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F };

TEST(FrameCodec, CipherMatchesPublishedVectorsBlockByBlock)
{
    struct Vector
    {
        FrameCodec::Key key;
        uint32_t plain[2];
        uint32_t cipher[2];
    };
    for (const Vector& v : { Vector{ Key, { 0x41424344, 0x45464748 }, { 0x497DF3D0, 0x72612CB5 } },
                             Vector{ {}, { 0, 0 }, { 0xDEE9D4D8, 0xF7131ED9 } } }) {
        // Two equal blocks encipher alike: no chaining.
        std::string data = words(v.plain[0], v.plain[1]) + words(v.plain[0], v.plain[1]);
        FrameCodec::encipher(reinterpret_cast<uint8_t*>(data.data()), data.size(), v.key);
        EXPECT_EQ(word(data, 0), v.cipher[0]);
        EXPECT_EQ(word(data, 4), v.cipher[1]);
        EXPECT_EQ(data.substr(0, 8), data.substr(8));
        FrameCodec::decipher(reinterpret_cast<uint8_t*>(data.data()), data.size(), v.key);
        EXPECT_EQ(data, words(v.plain[0], v.plain[1]) + words(v.plain[0], v.plain[1]));
    }
}

TEST(FrameCodec, FramesHaveTheClassicLayout)
{
    FrameCodec clear;
    EXPECT_EQ(clear.frame("abc"), std::string("\x03\x00" "abc", 5));

    FrameCodec framed;
    framed.setChecksum(true);
    framed.setKey(Key);
    const std::string frame = framed.frame("x");
    ASSERT_EQ(frame.size(), 2u + 4u + 8u);
    EXPECT_EQ(frame.substr(0, 2), std::string("\x0C\x00", 2));
    std::string block = frame.substr(6);
    EXPECT_EQ(word(frame, 2), adler32(1, reinterpret_cast<const Bytef*>(block.data()), 8));
    FrameCodec::decipher(reinterpret_cast<uint8_t*>(block.data()), block.size(), Key);
    EXPECT_EQ(block, std::string("\x01\x00x\0\0\0\0\0", 8));

    const FrameCodec::Opened opened = framed.open(frame.substr(2));
    ASSERT_TRUE(opened.ok) << opened.error;
    EXPECT_EQ(opened.body, "x");

    // A body past the 16-bit size is refused, never cut.
    EXPECT_THROW(clear.frame(std::string(0x10000, 'x')), std::length_error);
    EXPECT_EQ(clear.frame(std::string(0xFFFF, 'x')).size(), 0x10001u);
}

TEST(FrameCodec, RefusesFramesThatDoNotOpen)
{
    FrameCodec framed;
    framed.setChecksum(true);
    framed.setKey(Key);
    std::string good = framed.frame("hello").substr(2);

    std::string flipped = good;
    flipped.back() = static_cast<char>(flipped.back() ^ 1);
    std::string innerTooLong = words(9, 0);
    FrameCodec::encipher(reinterpret_cast<uint8_t*>(innerTooLong.data()), 8, Key);
    const uint32_t sum = adler32(1, reinterpret_cast<const Bytef*>(innerTooLong.data()), 8);
    innerTooLong.insert(0, std::string(reinterpret_cast<const char*>(&sum), 4));
    std::string partBlock = good.substr(0, 4) + good.substr(4, 5);
    const uint32_t partSum = adler32(1, reinterpret_cast<const Bytef*>(partBlock.data() + 4), 5);
    std::memcpy(partBlock.data(), &partSum, 4);

    struct Case
    {
        std::string content;
        const char* error;
    };
    for (const Case& c : { Case{ flipped, "bad checksum" }, Case{ "ab", "frame shorter than its checksum" },
                           Case{ innerTooLong, "inner length 9 beyond the frame" },
                           Case{ partBlock, "enciphered part of 5 bytes is not whole blocks" } }) {
        const FrameCodec::Opened opened = framed.open(c.content);
        EXPECT_FALSE(opened.ok);
        EXPECT_EQ(opened.error, c.error);
    }
}

}
