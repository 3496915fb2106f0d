#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sampleassets {

// The sounds of a description file, made from noise and tones.
class SoundSynth
{
public:
    struct Sound
    {
        std::string file;
        std::vector<float> samples;
    };

    // Throws std::runtime_error naming the file and line of the first fault.
    static std::vector<Sound> read(const std::filesystem::path& description);

    // A thump: low-passed noise that dies away.
    static std::vector<float> noise(int milliseconds);
    // A chord of sines that rings and fades, higher partials faster.
    static std::vector<float> tone(int milliseconds, const std::vector<double>& hertz);
};

}
