#include "soundsynth.h"

#include "oggencoder.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace sampleassets {

namespace {

constexpr double Pi = 3.14159265358979323846;

size_t sampleCount(int milliseconds)
{
    return static_cast<size_t>(OggEncoder::SampleRate) * static_cast<size_t>(milliseconds) / 1000;
}

int duration(std::istringstream& words)
{
    int milliseconds = 0;
    if (!(words >> milliseconds) || milliseconds < 10 || milliseconds > 5000)
        throw std::runtime_error("a length from 10 to 5000 milliseconds is needed");
    return milliseconds;
}

}

std::vector<float> SoundSynth::noise(int milliseconds)
{
    std::vector<float> out(sampleCount(milliseconds));
    std::minstd_rand random(7);
    std::uniform_real_distribution<float> white(-1.0f, 1.0f);
    float low = 0.0f;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(out.size());
        low += 0.08f * (white(random) - low);
        out[i] = static_cast<float>(3.0 * low * std::exp(-5.0 * t) * std::min(1.0, t * 40.0));
    }
    return out;
}

std::vector<float> SoundSynth::tone(int milliseconds, const std::vector<double>& hertz)
{
    std::vector<float> out(sampleCount(milliseconds));
    for (size_t i = 0; i < out.size(); ++i) {
        const double seconds = static_cast<double>(i) / OggEncoder::SampleRate;
        const double t = static_cast<double>(i) / static_cast<double>(out.size());
        double value = 0.0;
        for (size_t k = 0; k < hertz.size(); ++k)
            value += std::sin(2.0 * Pi * hertz[k] * seconds) * std::exp(-(3.0 + 2.0 * static_cast<double>(k)) * t);
        out[i] = static_cast<float>(0.6 * value / static_cast<double>(hertz.size()) * std::min(1.0, t * 200.0));
    }
    return out;
}

std::vector<SoundSynth::Sound> SoundSynth::read(const std::filesystem::path& description)
{
    std::ifstream in(description);
    if (!in)
        throw std::runtime_error(description.string() + ": cannot be read");
    std::vector<Sound> sounds;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        const size_t start = text.find_first_not_of(" \t\r");
        if (start == std::string::npos || text[start] == '#')
            continue;
        try {
            std::istringstream words(text);
            Sound sound;
            std::string kind;
            words >> sound.file >> kind;
            if (sound.file.find('/') != std::string::npos || sound.file.size() < 5 || !sound.file.ends_with(".ogg"))
                throw std::runtime_error("'" + sound.file + "' is not a plain .ogg file name");
            if (kind == "noise") {
                sound.samples = noise(duration(words));
            } else if (kind == "tone") {
                const int milliseconds = duration(words);
                std::vector<double> hertz;
                for (double value = 0; words >> value;) {
                    if (value < 20 || value > 10000)
                        throw std::runtime_error("a tone from 20 to 10000 Hz is needed");
                    hertz.push_back(value);
                }
                if (hertz.empty())
                    throw std::runtime_error("a tone needs at least one frequency");
                sound.samples = tone(milliseconds, hertz);
            } else {
                throw std::runtime_error("unknown sound kind '" + kind + "'");
            }
            sounds.push_back(std::move(sound));
        } catch (const std::runtime_error& error) {
            throw std::runtime_error(description.string() + ":" + std::to_string(line) + ": " + error.what());
        }
    }
    return sounds;
}

}
