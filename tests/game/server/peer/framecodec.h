#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace loopback {

// The classic game frame in both directions: a 16-bit size, an optional
// Adler-32 of what follows, and once a key is set an XTEA-enciphered
// body of inner length, bytes and zero padding to 8.
class FrameCodec
{
public:
    using Key = std::array<uint32_t, 4>;

    struct Opened
    {
        bool ok{ false };
        std::string body;
        // Why the frame was refused.
        std::string error;
    };

    void setChecksum(bool on) { m_checksum = on; }
    void setKey(const Key& key)
    {
        m_key = key;
        m_enciphered = true;
    }
    bool hasChecksum() const { return m_checksum; }
    bool isEnciphered() const { return m_enciphered; }

    // The whole frame, size field first; throws std::length_error when the
    // body does not fit the 16-bit size.
    std::string frame(std::string_view body) const;
    // What followed the size field.
    Opened open(std::string_view content) const;

    // Independent 8-byte blocks, two little-endian words each.
    static void encipher(uint8_t* data, size_t size, const Key& key);
    static void decipher(uint8_t* data, size_t size, const Key& key);

private:
    Key m_key{};
    bool m_checksum{ false };
    bool m_enciphered{ false };
};

}
