#pragma once

// Ogg fixtures written at run time: Vorbis through libvorbisenc, and other
// Ogg streams through libogg.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace soundkit {

struct VorbisRecipe
{
    int channels{ 1 };
    int rate{ 44100 };
    int64_t frames{ 44100 };
    // Sample of a channel at a frame, in -1..1; silence when empty.
    std::function<float(int64_t frame, int channel)> sample;
    // Written as the granule of the last page in place of the true one.
    std::optional<int64_t> lastGranule;
};

std::string encodeVorbis(const VorbisRecipe& recipe);
// A sine of the frequency at half scale on every channel.
std::string encodeTone(int channels, int rate, int64_t frames, double frequency);
// A well-formed Ogg stream whose one logical stream is not Vorbis.
std::string encodeForeignOgg();

}
