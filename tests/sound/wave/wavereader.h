#pragma once

// Reads back what OpenAL Soft's wave-file backend wrote: integer or float
// samples, plain or extensible format, one channel picked out.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace soundtest {

struct WaveData
{
    int channels{ 0 };
    int rate{ 0 };
    std::vector<float> firstChannel;
};

inline uint32_t readLe(const std::string& bytes, size_t at, int size)
{
    uint32_t value = 0;
    for (int i = 0; i < size && at + i < bytes.size(); ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return value;
}

inline WaveData readWave(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WaveData out;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return out;
    int format = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        size_t size = readLe(bytes, at + 4, 4);
        const size_t body = at + 8;
        if (id == "fmt ") {
            format = static_cast<int>(readLe(bytes, body, 2));
            out.channels = static_cast<int>(readLe(bytes, body + 2, 2));
            out.rate = static_cast<int>(readLe(bytes, body + 4, 4));
            bits = static_cast<int>(readLe(bytes, body + 14, 2));
            if (format == 0xFFFE)
                format = static_cast<int>(readLe(bytes, body + 24, 2));
        } else if (id == "data" && out.channels > 0 && bits > 0) {
            size = std::min(size, bytes.size() - body);
            const size_t frame = static_cast<size_t>(out.channels) * bits / 8;
            for (size_t f = body; f + frame <= body + size; f += frame) {
                float value = 0;
                if (format == 3 && bits == 32)
                    std::memcpy(&value, bytes.data() + f, 4);
                else if (bits == 16)
                    value = static_cast<int16_t>(readLe(bytes, f, 2)) / 32768.0f;
                else if (bits == 32)
                    value = static_cast<float>(static_cast<int32_t>(readLe(bytes, f, 4)) / 2147483648.0);
                else if (bits == 8)
                    value = (static_cast<int>(readLe(bytes, f, 1)) - 128) / 128.0f;
                out.firstChannel.push_back(value);
            }
        }
        at = body + size + (size & 1);
    }
    return out;
}

}
