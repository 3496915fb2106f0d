#pragma once

namespace script {

// g_sounds, then the sound classes.
void registerSoundManagerApi();
void registerSoundSourceApi();

}
