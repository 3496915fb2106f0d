#include "../allocations.h"
#include "soundbench.h"

#include "app/core/clock.h"
#include "app/core/logger.h"
#include "resources/resourcemanager.h"
#include "sound/kit/oggwriter.h"
#include "sound/sources/soundfile.h"
#include "sound/manager/soundmanager.h"
#include "sound/sources/soundsource.h"

#include <AL/al.h>
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

// Decoding, starting and polling sounds on OpenAL Soft's null backend.

namespace {

using soundbench::Clock;
using soundbench::since;
using soundbench::SoundBench;

// vorbisfile over the bytes in memory, the way a plain decoder reads.
struct MemoryStream
{
    const std::string* bytes;
    size_t position{ 0 };
};

ov_callbacks memoryCallbacks()
{
    ov_callbacks callbacks{};
    callbacks.read_func = [](void* ptr, size_t size, size_t count, void* source) -> size_t {
        auto* stream = static_cast<MemoryStream*>(source);
        const size_t items = std::min(count, (stream->bytes->size() - stream->position) / size);
        std::memcpy(ptr, stream->bytes->data() + stream->position, items * size);
        stream->position += items * size;
        return items;
    };
    callbacks.seek_func = [](void* source, ogg_int64_t offset, int origin) -> int {
        auto* stream = static_cast<MemoryStream*>(source);
        const int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? static_cast<int64_t>(stream->position) : static_cast<int64_t>(stream->bytes->size());
        stream->position = static_cast<size_t>(std::clamp<int64_t>(base + offset, 0, static_cast<int64_t>(stream->bytes->size())));
        return 0;
    };
    callbacks.tell_func = [](void* source) -> long { return static_cast<long>(static_cast<MemoryStream*>(source)->position); };
    return callbacks;
}

// Ten seconds of stereo decoded through the engine's file beside a plain
// ov_read loop over the same bytes.
void BM_DecodeVsPlainOvRead(benchmark::State& state)
{
    auto& bench = SoundBench::get();
    const std::string& bytes = bench.bytes("ten-seconds.ogg");
    std::vector<char> out(102400);
    double ours = 0, plain = 0;
    int64_t decoded = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const SoundFilePtr file = SoundFile::loadSoundFile("/ten-seconds.ogg");
        for (int got; (got = file->read(out.data(), static_cast<int>(out.size()))) > 0;)
            decoded += got;
        ours += since(start);

        start = Clock::now();
        MemoryStream stream{ &bytes };
        OggVorbis_File vf;
        ov_open_callbacks(&stream, &vf, nullptr, 0, memoryCallbacks());
        int section = 0;
        for (long got; (got = ov_read(&vf, out.data(), static_cast<int>(out.size()), 0, 2, 1, &section)) > 0;)
            benchmark::DoNotOptimize(got);
        ov_clear(&vf);
        plain += since(start);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["engine ms"] = ours / iterations / 1e6;
    state.counters["ov_read ms"] = plain / iterations / 1e6;
    state.counters["ratio"] = ours / plain;
    state.counters["x real time"] = 10.0 / (ours / iterations / 1e9);
    state.SetBytesProcessed(decoded);
}
BENCHMARK(BM_DecodeVsPlainOvRead)->Unit(benchmark::kMillisecond);

// From play to the library source playing: the stream file opens on the
// worker pool and the poll hands it over.
void BM_PlayToFirstSourcePlay(benchmark::State& state)
{
    auto& bench = SoundBench::get();
    const std::string name = state.range(0) == 0 ? "/small.ogg" : "/large.ogg";
    state.SetLabel(std::to_string(bench.bytes(name.substr(1)).size() / 1024) + " KiB");
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const SoundSourcePtr source = g_sounds.play(name);
        ALint playing = AL_INITIAL;
        while (playing != AL_PLAYING) {
            bench.nextPoll();
            g_sounds.poll();
            alGetSourcei(source->getSourceId(), AL_SOURCE_STATE, &playing);
        }
        total += since(start);
        state.PauseTiming();
        source->stop();
        bench.nextPoll();
        g_sounds.poll();
        state.ResumeTiming();
    }
    state.counters["ms to play"] = total / static_cast<double>(state.iterations()) / 1e6;
}
BENCHMARK(BM_PlayToFirstSourcePlay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One poll over 200 playing buffered sources and 20 playing streams.
void BM_Poll200SourcesAnd20Streams(benchmark::State& state)
{
    auto& bench = SoundBench::get();
    g_sounds.preload("/beep");
    std::vector<SoundSourcePtr> sources;
    for (int i = 0; i < 200; ++i) {
        sources.push_back(g_sounds.play("/beep", 0, 0.1f));
        sources.back()->setLooping(true);
    }
    for (int i = 0; i < 20; ++i) {
        sources.push_back(g_sounds.play("/loop", 0, 0.1f));
        sources.back()->setLooping(true);
    }
    while (g_sounds.getPendingStreamCount() > 0) {
        bench.nextPoll();
        g_sounds.poll();
    }
    soundbench::PollTimes polls;
    for (auto _ : state) {
        bench.nextPoll();
        polls.poll();
    }
    polls.report(state);
    state.counters["live sources"] = static_cast<double>(g_sounds.getSources().size());
    for (const auto& source : sources)
        source->stop();
    bench.nextPoll();
    g_sounds.poll();
}
BENCHMARK(BM_Poll200SourcesAnd20Streams)->Unit(benchmark::kMicrosecond);

// The poll as the processing loop meets it: 200 looping buffered sources and
// N looping streams of ten-second Ogg files, with real time passing between
// polls so that the device plays the queues out and every stream refills.
void BM_PollRealTimeStreams(benchmark::State& state)
{
    auto& bench = SoundBench::get();
    g_clock.pinForTesting(-1);
    g_clock.update();
    g_sounds.resetPollTimeForTesting();
    g_sounds.preload("/beep");
    std::vector<SoundSourcePtr> sources;
    for (int i = 0; i < 200; ++i) {
        sources.push_back(g_sounds.play("/beep", 0, 0.1f));
        sources.back()->setLooping(true);
    }
    for (int64_t i = 0; i < state.range(0); ++i) {
        sources.push_back(g_sounds.play(i % 2 ? "/music" : "/large", 0, 0.1f));
        sources.back()->setLooping(true);
    }
    soundbench::PollTimes polls;
    // The files open and the first chunks decode before the timing starts.
    for (int i = 0; i < 20 || g_sounds.getPendingStreamCount() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        g_clock.update();
        g_sounds.poll();
    }
    for (auto _ : state)
        polls.pollInRealTime();
    polls.report(state);
    state.counters["live sources"] = static_cast<double>(g_sounds.getSources().size());
    for (const auto& source : sources)
        source->stop();
    g_sounds.poll();
    g_sounds.resetPollTimeForTesting();
    bench.nextPoll();
    g_sounds.poll();
}
BENCHMARK(BM_PollRealTimeStreams)->Arg(0)->Arg(20)->Arg(50)->Iterations(200)->Unit(benchmark::kMicrosecond);

}
