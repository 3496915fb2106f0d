// Outside bytes as a particle file beside a small particle texture: the
// file is imported and each effect type it defines (up to a few) is run
// for a few simulation steps of the pinned clock.
#include "../tests/graphics/imagefixtures.h"
#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "fuzzfolder.h"
#include "graphics/particles/particlemanager.h"
#include "graphics/particles/particlesystem.h"
#include "graphics/textures/texturemanager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void pin(int64_t micros)
{
    g_clock.pinForTesting(micros);
    g_clock.update();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        const fixtures::Bytes dot = fixtures::rgbaPng(2, 2, fixtures::Bytes(16, 255));
        fuzzing::Folder::get().write("particles/dot.png", std::string(dot.begin(), dot.end()));
        g_mainDispatcher.shutdown();
        g_textures.init();
        return true;
    }();
    (void)ready;

    fuzzing::Folder::get().write("particles/fuzz.kvps", data, size);
    int64_t now = 100'000'000;
    pin(now);
    if (g_particles.importParticle("/particles/fuzz.kvps")) {
        std::vector<std::string> names;
        for (const auto& [name, type] : g_particles.getEffectsTypes()) {
            if (names.size() == 4)
                break;
            names.push_back(name);
        }
        for (const auto& name : names)
            (void)g_particles.createEffect(name);
        for (int step = 0; step < 16; ++step) {
            now += ParticleSystem::StepMicros;
            pin(now);
            g_particles.poll();
        }
    }
    g_particles.terminate();
    g_textures.clearCache();
    return 0;
}
