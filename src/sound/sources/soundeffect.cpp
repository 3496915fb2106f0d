#include "sound/sources/soundeffect.h"

#include "app/core/logger.h"
#include "sound/sources/alerror.h"
#include "sound/sources/efxfunctions.h"
#include "sound/sources/reverbpresets.h"
#include "sound/manager/soundmanager.h"

#include <AL/efx.h>

#include <array>
#include <string_view>

EfxFunctions g_efx;

void SoundEffect::loadEfxFunctions()
{
    static constexpr std::array<std::string_view, 22> names = {
        "alGenEffects", "alDeleteEffects", "alIsEffect", "alEffecti", "alEffectiv", "alEffectf", "alEffectfv",
        "alGetEffecti", "alGetEffectiv", "alGetEffectf", "alGetEffectfv", "alGenAuxiliaryEffectSlots",
        "alDeleteAuxiliaryEffectSlots", "alIsAuxiliaryEffectSlot", "alAuxiliaryEffectSloti", "alAuxiliaryEffectSlotiv",
        "alAuxiliaryEffectSlotf", "alAuxiliaryEffectSlotfv", "alGetAuxiliaryEffectSloti", "alGetAuxiliaryEffectSlotiv",
        "alGetAuxiliaryEffectSlotf", "alGetAuxiliaryEffectSlotfv",
    };
    std::array<void*, names.size()> found{};
    for (size_t i = 0; i < names.size(); ++i) {
        found[i] = alGetProcAddress(names[i].data());
        if (!found[i])
            g_logger.error("Failed to Load Proc Address during SoundEffect ctor for preset : {}", names[i]);
    }
    g_efx.genEffects = reinterpret_cast<LPALGENEFFECTS>(found[0]);
    g_efx.deleteEffects = reinterpret_cast<LPALDELETEEFFECTS>(found[1]);
    g_efx.effecti = reinterpret_cast<LPALEFFECTI>(found[3]);
    g_efx.effectf = reinterpret_cast<LPALEFFECTF>(found[5]);
    g_efx.effectfv = reinterpret_cast<LPALEFFECTFV>(found[6]);
    g_efx.genAuxiliaryEffectSlots = reinterpret_cast<LPALGENAUXILIARYEFFECTSLOTS>(found[11]);
    g_efx.deleteAuxiliaryEffectSlots = reinterpret_cast<LPALDELETEAUXILIARYEFFECTSLOTS>(found[12]);
    g_efx.auxiliaryEffectSloti = reinterpret_cast<LPALAUXILIARYEFFECTSLOTI>(found[14]);
}

SoundEffect::SoundEffect(ALCdevice* device) : m_device(device)
{
    loadEfxFunctions();
    if (!alcIsExtensionPresent(m_device, "ALC_EXT_EFX")) {
        g_logger.error("Unable to locate OpenAl EFX extension");
        return;
    }
    if (!g_efx.genEffects || !g_efx.genAuxiliaryEffectSlots) {
        g_logger.error("Unable to load OpenAl EFX extension");
        return;
    }
    ALuint effect = 0;
    ALuint slot = 0;
    g_efx.genEffects(1, &effect);
    g_efx.genAuxiliaryEffectSlots(1, &slot);
    if (alGetError() != AL_NO_ERROR) {
        g_logger.error("Failed to generate effects or slots");
        // Nothing half-made stays behind.
        if (effect != 0 && g_efx.deleteEffects)
            g_efx.deleteEffects(1, &effect);
        if (slot != 0 && g_efx.deleteAuxiliaryEffectSlots)
            g_efx.deleteAuxiliaryEffectSlots(1, &slot);
        return;
    }
    m_effectId = effect;
    m_effectSlot = slot;
}

SoundEffect::~SoundEffect()
{
    if (m_effectId != 0 && g_efx.deleteEffects) {
        g_efx.deleteEffects(1, &m_effectId);
        if (const ALenum err = alGetError(); err != AL_NO_ERROR)
            g_logger.error("Error while deleting sound effect: {}", alErrorText(err));
    }
    if (m_effectSlot != 0 && g_efx.deleteAuxiliaryEffectSlots) {
        g_efx.deleteAuxiliaryEffectSlots(1, &m_effectSlot);
        if (const ALenum err = alGetError(); err != AL_NO_ERROR)
            g_logger.error("Error while deleting sound aux effect slot: {}", alErrorText(err));
    }
}

void SoundEffect::setPreset(const std::string& presetName)
{
    if (const ReverbProperties* preset = findReverbPreset(presetName))
        applyPreset(*preset);
    else
        g_logger.error("Failed to find preset: {}", presetName);
}

void SoundEffect::applyPreset(const ReverbProperties& p)
{
    // An entry point the library lacks skips its step.
    const auto setf = [this](ALenum parameter, float value) {
        if (g_efx.effectf)
            g_efx.effectf(m_effectId, parameter, value);
    };
    const auto seti = [this](ALenum parameter, int value) {
        if (g_efx.effecti)
            g_efx.effecti(m_effectId, parameter, value);
    };
    const auto setfv = [this](ALenum parameter, const float* values) {
        if (g_efx.effectfv)
            g_efx.effectfv(m_effectId, parameter, values);
    };
    if (g_sounds.isEaxEnabled()) {
        g_logger.debug("Using EAX Reverb");
        seti(AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
        setf(AL_EAXREVERB_DENSITY, p.density);
        setf(AL_EAXREVERB_DIFFUSION, p.diffusion);
        setf(AL_EAXREVERB_GAIN, p.gain);
        setf(AL_EAXREVERB_GAINHF, p.gainHf);
        setf(AL_EAXREVERB_GAINLF, p.gainLf);
        setf(AL_EAXREVERB_DECAY_TIME, p.decayTime);
        setf(AL_EAXREVERB_DECAY_HFRATIO, p.decayHfRatio);
        setf(AL_EAXREVERB_DECAY_LFRATIO, p.decayLfRatio);
        setf(AL_EAXREVERB_REFLECTIONS_GAIN, p.reflectionsGain);
        setf(AL_EAXREVERB_REFLECTIONS_DELAY, p.reflectionsDelay);
        setfv(AL_EAXREVERB_REFLECTIONS_PAN, p.reflectionsPan);
        setf(AL_EAXREVERB_LATE_REVERB_GAIN, p.lateReverbGain);
        setf(AL_EAXREVERB_LATE_REVERB_DELAY, p.lateReverbDelay);
        setfv(AL_EAXREVERB_LATE_REVERB_PAN, p.lateReverbPan);
        setf(AL_EAXREVERB_ECHO_TIME, p.echoTime);
        setf(AL_EAXREVERB_ECHO_DEPTH, p.echoDepth);
        setf(AL_EAXREVERB_MODULATION_TIME, p.modulationTime);
        setf(AL_EAXREVERB_MODULATION_DEPTH, p.modulationDepth);
        setf(AL_EAXREVERB_AIR_ABSORPTION_GAINHF, p.airAbsorptionGainHf);
        setf(AL_EAXREVERB_HFREFERENCE, p.hfReference);
        setf(AL_EAXREVERB_LFREFERENCE, p.lfReference);
        setf(AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, p.roomRolloffFactor);
        seti(AL_EAXREVERB_DECAY_HFLIMIT, p.decayHfLimit);
    } else {
        g_logger.debug("Using Standard Reverb");
        seti(AL_EFFECT_TYPE, AL_EFFECT_REVERB);
        setf(AL_REVERB_DENSITY, p.density);
        setf(AL_REVERB_DIFFUSION, p.diffusion);
        setf(AL_REVERB_GAIN, p.gain);
        setf(AL_REVERB_GAINHF, p.gainHf);
        setf(AL_REVERB_DECAY_TIME, p.decayTime);
        setf(AL_REVERB_DECAY_HFRATIO, p.decayHfRatio);
        setf(AL_REVERB_REFLECTIONS_GAIN, p.reflectionsGain);
        setf(AL_REVERB_REFLECTIONS_DELAY, p.reflectionsDelay);
        setf(AL_REVERB_LATE_REVERB_GAIN, p.lateReverbGain);
        setf(AL_REVERB_LATE_REVERB_DELAY, p.lateReverbDelay);
        setf(AL_REVERB_AIR_ABSORPTION_GAINHF, p.airAbsorptionGainHf);
        setf(AL_REVERB_ROOM_ROLLOFF_FACTOR, p.roomRolloffFactor);
        seti(AL_REVERB_DECAY_HFLIMIT, p.decayHfLimit);
    }
    reloadSlot();
}

void SoundEffect::reloadSlot()
{
    if (g_efx.auxiliaryEffectSloti)
        g_efx.auxiliaryEffectSloti(m_effectSlot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(m_effectId));
}

void SoundEffect::setParameter(ALenum eaxParameter, ALenum standardParameter, float value)
{
    const ALenum parameter = g_sounds.isEaxEnabled() ? eaxParameter : standardParameter;
    if (!g_efx.effectf)
        return;
    g_efx.effectf(m_effectId, parameter, value);
    reloadSlot();
}

void SoundEffect::setDensity(float v) { setParameter(AL_EAXREVERB_DENSITY, AL_REVERB_DENSITY, v); }
void SoundEffect::setDiffusion(float v) { setParameter(AL_EAXREVERB_DIFFUSION, AL_REVERB_DIFFUSION, v); }
void SoundEffect::setGain(float v) { setParameter(AL_EAXREVERB_GAIN, AL_REVERB_GAIN, v); }
void SoundEffect::setGainHf(float v) { setParameter(AL_EAXREVERB_GAINHF, AL_REVERB_GAINHF, v); }
void SoundEffect::setDecayTime(float v) { setParameter(AL_EAXREVERB_DECAY_TIME, AL_REVERB_DECAY_TIME, v); }
void SoundEffect::setDecayHfRatio(float v) { setParameter(AL_EAXREVERB_DECAY_HFRATIO, AL_REVERB_DECAY_HFRATIO, v); }
void SoundEffect::setReflectionsGain(float v) { setParameter(AL_EAXREVERB_REFLECTIONS_GAIN, AL_REVERB_REFLECTIONS_GAIN, v); }
void SoundEffect::setReflectionsDelay(float v) { setParameter(AL_EAXREVERB_REFLECTIONS_DELAY, AL_REVERB_REFLECTIONS_DELAY, v); }

void SoundEffect::setGainLf(float v)
{
    if (g_sounds.isEaxEnabled() && g_efx.effectf)
        g_efx.effectf(m_effectId, AL_EAXREVERB_GAINLF, v);
}

void SoundEffect::setDecayLfRatio(float v)
{
    if (g_sounds.isEaxEnabled() && g_efx.effectf)
        g_efx.effectf(m_effectId, AL_EAXREVERB_DECAY_LFRATIO, v);
}
