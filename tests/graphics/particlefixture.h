#pragma once

#include "graphics/imagefixtures.h"
#include "graphics/particles/particlemanager.h"
#include "resources/vfs_session.h"

#include "app/core/clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Particle files in a temporary virtual file system, under a pinned clock
// that the test moves in whole simulation steps.
class ParticleTest : public VfsSession
{
protected:
    static constexpr int64_t Start = 100'000'000;
    static constexpr int64_t Step = ParticleSystem::StepMicros;

    void SetUp() override
    {
        VfsSession::SetUp();
        m_now = Start;
        pinClock();
    }

    void TearDown() override
    {
        g_particles.terminate();
        g_clock.pinForTesting(-1);
        g_clock.update();
        VfsSession::TearDown();
    }

    void write(const std::string& name, const std::string& content) { writeDisk(dataDir() / name, content); }

    // Writes the file and imports it; fails the test when the import fails.
    void import(const std::string& name, const std::string& content)
    {
        write(name, content);
        ASSERT_TRUE(g_particles.importParticle("/" + name));
    }

    void advance(int64_t micros)
    {
        m_now += micros;
        pinClock();
    }

    // One poll per step, as the processing loop polls more often than that.
    void runSteps(int steps)
    {
        for (int i = 0; i < steps; ++i) {
            advance(Step);
            g_particles.poll();
        }
    }

    int64_t now() const { return m_now; }

    // A particle type that stands still and lives `duration` seconds.
    static std::string stillParticle(const std::string& name, const std::string& duration = "10")
    {
        return "Particle\n  name: " + name + "\n  duration: " + duration +
               "\n  velocity: 0\n  acceleration: 0\n  position-radius: 0\n  size: 4 4\n";
    }

private:
    void pinClock() const
    {
        g_clock.pinForTesting(m_now);
        g_clock.update();
    }

    int64_t m_now{ Start };
};
