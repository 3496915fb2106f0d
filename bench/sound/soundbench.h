#pragma once

// The sound benchmarks' ground: OpenAL Soft's null backend with room for
// every source a benchmark starts, a mounted temporary folder with the
// sound files, and the device open.

#include "../allocations.h"
#include "../threadseconds.h"

#include "app/core/clock.h"
#include "app/core/logger.h"
#include "resources/resourcemanager.h"
#include "sound/kit/oggwriter.h"
#include "sound/manager/soundmanager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace soundbench {

using Clock = std::chrono::steady_clock;

inline double since(Clock::time_point start) { return std::chrono::duration<double, std::nano>(Clock::now() - start).count(); }

// A mounted temporary folder with the sound files, and the device open.
class SoundBench
{
public:
    static SoundBench& get()
    {
        static SoundBench bench;
        return bench;
    }

    const std::string& bytes(const std::string& name) { return m_files[name]; }
    const std::filesystem::path& folder() const { return m_folder; }

    void add(const std::string& name, std::string bytes)
    {
        std::ofstream(m_folder / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        m_files[name] = std::move(bytes);
    }

    // The pinned shared clock moved on by one poll period.
    void nextPoll()
    {
        m_now += 100;
        g_clock.pinForTesting(m_now * 1000);
        g_clock.update();
    }

private:
    static std::string noise(int64_t frames)
    {
        soundkit::VorbisRecipe recipe;
        recipe.channels = 2;
        recipe.frames = frames;
        recipe.sample = [](int64_t frame, int channel) {
            uint32_t x = static_cast<uint32_t>(frame * 2 + channel) * 2654435761u;
            x ^= x >> 13;
            return static_cast<float>(x % 2000) / 2000.0f - 0.5f;
        };
        return soundkit::encodeVorbis(recipe);
    }

    SoundBench()
    {
        setenv("ALSOFT_DRIVERS", "null", 0);
        std::string conf = (std::filesystem::temp_directory_path() / "qen-sound-bench-conf-XXXXXX").string();
        const int confFile = mkstemp(conf.data());
        if (confFile < 0)
            std::abort();
        close(confFile);
        std::ofstream(conf) << "[general]\nsources = 1024\n";
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        unsetenv("QEN_HEADLESS");
        g_logger.setLevel(Fw::LogError);
        g_resources.init(nullptr);
        std::string pattern = (std::filesystem::temp_directory_path() / "qen-sound-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_folder = pattern;
        g_resources.addSearchPath(pattern, true);
        g_sounds.init();
        add("ten-seconds.ogg", soundkit::encodeTone(2, 44100, 10 * 44100, 440));
        // Noise keeps the encoder from shrinking them: about 30 KB and 3 MB.
        add("small.ogg", noise(44100 * 3 / 2));
        add("large.ogg", noise(44100 * 148));
        add("beep.ogg", soundkit::encodeTone(1, 44100, 4410, 880));
        add("loop.ogg", soundkit::encodeTone(2, 44100, 44100 * 4, 330));
        // Music-like: ten seconds of stereo noise, costly to decode.
        add("music.ogg", noise(44100 * 10));
        m_conf = conf;
        std::atexit([] {
            g_sounds.terminate();
            std::error_code ec;
            std::filesystem::remove_all(get().m_folder, ec);
            std::filesystem::remove(get().m_conf, ec);
        });
    }

    std::filesystem::path m_folder;
    std::filesystem::path m_conf;
    std::map<std::string, std::string> m_files;
    int64_t m_now{ 1000 };
};

// Timed sound polls with their heap allocations, reported as p50, p99 and
// allocations per poll.
class PollTimes
{
public:
    PollTimes()
    {
        m_times.reserve(1 << 16);
        m_cpuTimes.reserve(1 << 16);
        m_unpreemptedTimes.reserve(1 << 16);
    }

    void poll()
    {
        const size_t allocationsBefore = benchheap::allocations.load();
        const rusage before = threadUsage();
        const double cpuStart = threadSeconds();
        const auto start = Clock::now();
        g_sounds.poll();
        const double wall = since(start);
        m_times.push_back(wall);
        m_cpuTimes.push_back((threadSeconds() - cpuStart) * 1e9);
        // A poll the kernel took the core from in the middle: its wall time
        // holds another process's turn.
        const rusage after = threadUsage();
        if (after.ru_nivcsw != before.ru_nivcsw)
            ++m_preempted;
        else
            m_unpreemptedTimes.push_back(wall);
        // A poll that gave its core up: it waited on a lock or a reply.
        if (after.ru_nvcsw != before.ru_nvcsw)
            ++m_waited;
        m_allocations += benchheap::allocations.load() - allocationsBefore;
    }

    // One poll 100 ms of real time after the last, the clock unpinned.
    void pollInRealTime()
    {
        m_next += std::chrono::milliseconds(100);
        const auto now = Clock::now();
        if (m_next < now)
            m_next = now;
        std::this_thread::sleep_until(m_next);
        g_clock.update();
        poll();
    }

    void report(benchmark::State& state)
    {
        std::sort(m_times.begin(), m_times.end());
        std::sort(m_cpuTimes.begin(), m_cpuTimes.end());
        // The poll's own work, without the time a busy machine takes the
        // thread away.
        state.counters["cpu p99 us"] = m_cpuTimes[std::min(m_cpuTimes.size() - 1, m_cpuTimes.size() * 99 / 100)] / 1e3;
        state.counters["cpu max us"] = m_cpuTimes.back() / 1e3;
        state.counters["p50 us"] = m_times[m_times.size() / 2] / 1e3;
        state.counters["p99 us"] = m_times[std::min(m_times.size() - 1, m_times.size() * 99 / 100)] / 1e3;
        state.counters["max us"] = m_times.back() / 1e3;
        state.counters["allocs/poll"] = static_cast<double>(m_allocations) / static_cast<double>(state.iterations());
        state.counters["preempted polls"] = static_cast<double>(m_preempted);
        state.counters["waiting polls"] = static_cast<double>(m_waited);
        if (!m_unpreemptedTimes.empty()) {
            std::sort(m_unpreemptedTimes.begin(), m_unpreemptedTimes.end());
            const size_t count = m_unpreemptedTimes.size();
            state.counters["unpreempted p99 us"] = m_unpreemptedTimes[std::min(count - 1, count * 99 / 100)] / 1e3;
            state.counters["unpreempted max us"] = m_unpreemptedTimes.back() / 1e3;
        }
    }

private:
    static rusage threadUsage()
    {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return usage;
    }

    std::vector<double> m_times;
    std::vector<double> m_cpuTimes;
    std::vector<double> m_unpreemptedTimes;
    size_t m_preempted{ 0 };
    size_t m_waited{ 0 };
    size_t m_allocations{ 0 };
    Clock::time_point m_next{ Clock::now() };
};

}
