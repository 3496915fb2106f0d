#pragma once

namespace script {

// g_particles, the class ParticleEffectType and the particles widget UIParticles
// (after UIWidget).
void registerParticleApi();

}
