#pragma once

namespace script {

// g_sounds, then the sound classes: the sources and the reverb effect.
void registerSoundManagerApi();
void registerSoundSourceApi();
// The client registration's addition to the existing g_sounds, after the
// game classes.
void registerSoundClientApi();

}
