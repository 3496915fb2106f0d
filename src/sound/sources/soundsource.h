#pragma once

#include "app/core/luaobject.h"
#include "app/util/point.h"
#include "sound/declarations.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <string>
#include <string_view>

// One voice of the audio output: an OpenAL source with gain, pitch, place,
// a reverb send and a timed fade.
class SoundSource : public LuaObject
{
public:
    enum FadeState : uint8_t { FadeNone, FadeIn, FadeOut };
    enum Kind : uint8_t { PlainKind, StreamKind, CombinedKind };

    // Seconds since program start; tests set their own (nullptr restores it).
    using FadeClock = float (*)();
    static void setFadeClock(FadeClock clock);
    static float fadeClock();

    SoundSource();
    ~SoundSource() override;

    virtual void play();
    virtual void stop();
    virtual bool isActive();
    virtual bool isPlaying() { return isActive(); }
    virtual void setLooping(bool looping);
    virtual void setRelative(bool relative);
    virtual void setReferenceDistance(float distance);
    virtual void setGain(float gain);
    virtual void setPitch(float pitch);
    virtual void setPosition(const Point& pos);
    virtual void setVelocity(const Point& velocity);
    virtual void setRolloff(float rolloff);
    virtual void setFading(FadeState state, float fadeTime);
    virtual void setEffect(SoundEffectPtr effect);
    virtual void removeEffect();
    virtual void update();

    void setName(std::string_view name) { m_name = name; }
    void setBuffer(const SoundBufferPtr& buffer);
    float getReferenceDistance();

    const std::string& getName() const { return m_name; }
    float getGain() const { return m_gain; }
    float getPitch() const { return m_pitch; }
    FadeState getFadeState() const { return m_fadeState; }
    float getFadeStartTime() const { return m_fadeStartTime; }
    float getFadeTime() const { return m_fadeTime; }
    float getFadeGain() const { return m_fadeGain; }
    ALuint getSourceId() const { return m_sourceId; }
    ALuint getEffectSlot() const { return m_effectSlot; }
    const Point& getPosition() const { return m_position; }
    const Point& getVelocity() const { return m_velocity; }
    bool isLooping() const { return m_looping; }
    bool isRelative() const { return m_relative; }
    const SoundBufferPtr& getBuffer() const { return m_buffer; }
    int getChannel() const { return m_channel; }
    void setChannel(int channel) { m_channel = channel; }
    Kind getKind() const { return m_kind; }

protected:
    // For a source that stands for others and has no library source itself.
    struct WithoutLibrarySource {};
    explicit SoundSource(WithoutLibrarySource);

    // Whether the source's names still belong to the current context: one
    // made in a context since closed may name another source of a new one.
    bool ownsLibraryObjects() const;
    // Detaches the buffer from the OpenAL source and lets it go.
    void releaseBuffer();

    float m_fadeStartTime{ 0 };
    float m_fadeTime{ 0 };
    float m_fadeGain{ 0 };
    float m_gain{ 1.0f };
    float m_pitch{ 1.0f };
    ALuint m_effectSlot{ 0 };
    FadeState m_fadeState{ FadeNone };
    ALuint m_sourceId{ 0 };
    int m_channel{ 0 };
    bool m_looping{ false };
    bool m_relative{ false };
    Kind m_kind{ PlainKind };
    Point m_position;
    Point m_velocity;
    std::string m_name;
    SoundBufferPtr m_buffer;

private:
    ALCcontext* m_context;
    uint32_t m_contextGeneration;
};
