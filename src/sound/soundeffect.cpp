#include "sound/soundeffect.h"

#include "app/core/logger.h"
#include "sound/alerror.h"
#include "sound/efxfunctions.h"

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
