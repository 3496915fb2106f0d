#pragma once

// A loopback device: the mixer runs only when the test renders, so a
// stream's queue drains exactly as far as the test asks, in no real time.

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace soundtest {

class Loopback
{
public:
    static constexpr int Rate = 44100;

    Loopback()
    {
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        m_render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!open || !m_render)
            return;
        m_device = open(nullptr);
        const ALCint attributes[] = { ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                      ALC_FREQUENCY, Rate, 0 };
        if (m_device)
            m_context = alcCreateContext(m_device, attributes);
        if (m_context)
            alcMakeContextCurrent(m_context);
    }
    ~Loopback()
    {
        alcMakeContextCurrent(nullptr);
        if (m_context)
            alcDestroyContext(m_context);
        if (m_device)
            alcCloseDevice(m_device);
    }
    Loopback(const Loopback&) = delete;
    Loopback& operator=(const Loopback&) = delete;

    bool isOpen() const { return m_context != nullptr; }

    // Mixes the frames and answers the loudest sample among them.
    float render(int frames)
    {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        m_render(m_device, out.data(), frames);
        float peak = 0;
        for (const float sample : out)
            peak = std::max(peak, std::fabs(sample));
        return peak;
    }

private:
    LPALCRENDERSAMPLESSOFT m_render{ nullptr };
    ALCdevice* m_device{ nullptr };
    ALCcontext* m_context{ nullptr };
};

}
