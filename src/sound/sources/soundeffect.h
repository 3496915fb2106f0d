#pragma once

#include "app/core/luaobject.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <string>

struct ReverbProperties;

// One EFX reverb: an effect loaded into an auxiliary slot that sources send to.
class SoundEffect : public LuaObject
{
public:
    explicit SoundEffect(ALCdevice* device);
    ~SoundEffect() override;

    // A preset by its exact name; an unknown one is logged and changes nothing.
    void setPreset(const std::string& presetName);
    void applyPreset(const ReverbProperties& preset);

    // Single parameters of the reverb in place, heard at once where the
    // standard reverb has them.
    void setDensity(float density);
    void setDiffusion(float diffusion);
    void setGain(float gain);
    void setGainHf(float gainHf);
    void setGainLf(float gainLf);
    void setDecayTime(float decayTime);
    void setDecayHfRatio(float decayHfRatio);
    void setDecayLfRatio(float decayLfRatio);
    void setReflectionsGain(float reflectionsGain);
    void setReflectionsDelay(float reflectionsDelay);

    ALuint getSlotId() const { return m_effectSlot; }
    ALuint getEffectId() const { return m_effectId; }

private:
    void loadEfxFunctions();
    void setParameter(ALenum eaxParameter, ALenum standardParameter, float value);
    void reloadSlot();

    ALCdevice* m_device;
    ALuint m_effectSlot{ 0 };
    ALuint m_effectId{ 0 };
};
