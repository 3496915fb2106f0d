#pragma once

#include <AL/al.h>
#include <AL/efx.h>

// The EFX entry points, looked up again by every effect that is made; an
// entry point the library lacks stays empty and its step is skipped.
struct EfxFunctions
{
    LPALGENEFFECTS genEffects{ nullptr };
    LPALDELETEEFFECTS deleteEffects{ nullptr };
    LPALEFFECTI effecti{ nullptr };
    LPALEFFECTF effectf{ nullptr };
    LPALEFFECTFV effectfv{ nullptr };
    LPALGENAUXILIARYEFFECTSLOTS genAuxiliaryEffectSlots{ nullptr };
    LPALDELETEAUXILIARYEFFECTSLOTS deleteAuxiliaryEffectSlots{ nullptr };
    LPALAUXILIARYEFFECTSLOTI auxiliaryEffectSloti{ nullptr };
};

extern EfxFunctions g_efx;
