#include "game/server/peer/framecodec.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace loopback {

namespace {

constexpr uint32_t Delta = 0x9E3779B9;

uint32_t loadWord(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void storeWord(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

void putU16(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void putU32(std::string& out, uint32_t v)
{
    putU16(out, static_cast<uint16_t>(v));
    putU16(out, static_cast<uint16_t>(v >> 16));
}

uint32_t adler(std::string_view bytes)
{
    return static_cast<uint32_t>(adler32(1, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

}

void FrameCodec::encipher(uint8_t* data, size_t size, const Key& key)
{
    for (size_t at = 0; at + 8 <= size; at += 8) {
        uint32_t v0 = loadWord(data + at);
        uint32_t v1 = loadWord(data + at + 4);
        uint32_t sum = 0;
        for (int round = 0; round < 32; ++round) {
            v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
            sum += Delta;
            v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
        }
        storeWord(data + at, v0);
        storeWord(data + at + 4, v1);
    }
}

void FrameCodec::decipher(uint8_t* data, size_t size, const Key& key)
{
    for (size_t at = 0; at + 8 <= size; at += 8) {
        uint32_t v0 = loadWord(data + at);
        uint32_t v1 = loadWord(data + at + 4);
        uint32_t sum = Delta * 32;
        for (int round = 0; round < 32; ++round) {
            v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
            sum -= Delta;
            v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
        }
        storeWord(data + at, v0);
        storeWord(data + at + 4, v1);
    }
}

std::string FrameCodec::frame(std::string_view body) const
{
    std::string payload;
    if (m_enciphered) {
        putU16(payload, static_cast<uint16_t>(body.size()));
        payload.append(body);
        payload.append((8 - payload.size() % 8) % 8, '\0');
        encipher(reinterpret_cast<uint8_t*>(payload.data()), payload.size(), m_key);
    } else {
        payload.assign(body);
    }
    const size_t size = payload.size() + (m_checksum ? 4 : 0);
    if (size > 0xFFFF)
        throw std::length_error("a message of " + std::to_string(body.size()) + " bytes does not fit a frame");
    std::string frame;
    putU16(frame, static_cast<uint16_t>(size));
    if (m_checksum)
        putU32(frame, adler(payload));
    frame.append(payload);
    return frame;
}

FrameCodec::Opened FrameCodec::open(std::string_view content) const
{
    Opened result;
    if (m_checksum) {
        if (content.size() < 4) {
            result.error = "frame shorter than its checksum";
            return result;
        }
        const uint32_t sent = loadWord(reinterpret_cast<const uint8_t*>(content.data()));
        content.remove_prefix(4);
        if (sent != adler(content)) {
            result.error = "bad checksum";
            return result;
        }
    }
    if (!m_enciphered) {
        result.ok = true;
        result.body.assign(content);
        return result;
    }
    if (content.empty() || content.size() % 8 != 0) {
        result.error = "enciphered part of " + std::to_string(content.size()) + " bytes is not whole blocks";
        return result;
    }
    std::string plain(content);
    decipher(reinterpret_cast<uint8_t*>(plain.data()), plain.size(), m_key);
    const size_t inner = static_cast<uint8_t>(plain[0]) | (static_cast<size_t>(static_cast<uint8_t>(plain[1])) << 8);
    if (inner + 2 > plain.size()) {
        result.error = "inner length " + std::to_string(inner) + " beyond the frame";
        return result;
    }
    result.ok = true;
    result.body = plain.substr(2, inner);
    return result;
}

}
