#pragma once

namespace script {

// g_sounds, then the sound classes: the sources and the reverb effect.
void registerSoundManagerApi();
void registerSoundSourceApi();

}
