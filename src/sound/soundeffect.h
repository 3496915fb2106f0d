#pragma once

#include "app/core/luaobject.h"

#include <AL/al.h>
#include <AL/alc.h>

// One EFX reverb: an effect loaded into an auxiliary slot that sources send to.
class SoundEffect : public LuaObject
{
public:
    explicit SoundEffect(ALCdevice* device);
    ~SoundEffect() override;

    ALuint getSlotId() const { return m_effectSlot; }
    ALuint getEffectId() const { return m_effectId; }

private:
    void loadEfxFunctions();

    ALCdevice* m_device;
    ALuint m_effectSlot{ 0 };
    ALuint m_effectId{ 0 };
};
