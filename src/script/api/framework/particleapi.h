#pragma once

namespace script {

// g_particles, registered with the fonts and shaders.
void registerParticleManagerApi();
// ParticleEffectType, registered after the shader programs.
void registerParticleEffectTypeApi();

}
