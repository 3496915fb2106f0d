#pragma once

namespace script {

// g_particles and the class ParticleEffectType.
void registerParticleApi();

}
