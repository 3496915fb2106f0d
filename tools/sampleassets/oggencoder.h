#pragma once

#include <string>
#include <vector>

namespace sampleassets {

// Encodes mono samples (-1 to 1) as an Ogg Vorbis file.
class OggEncoder
{
public:
    static constexpr long SampleRate = 22050;

    // Throws std::runtime_error when the encoder refuses its settings.
    static std::string encode(const std::vector<float>& samples);
};

}
