#include "allocation_counter.h"

#include "app/stdext/string.h"
#include "net/gamehook.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "net/packetframing.h"
#include "net/xtea.h"

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int FramesPerPass = 100000;
constexpr int DistinctFrames = 256;

enum Config { Plain, Checksum, Xtea, Whole, Stream };
const char* const ConfigNames[] = { "plain", "checksum", "xtea", "deflate", "stream" };

// Payload sizes from 20 bytes to 16 KiB, spread evenly on a log scale.
size_t payloadSize(int index)
{
    const double t = static_cast<double>(index % DistinctFrames) / (DistinctFrames - 1);
    return static_cast<size_t>(20.0 * std::pow(16384.0 / 20.0, t));
}

std::string payload(size_t size, int seed)
{
    std::string text;
    while (text.size() < size)
        text += "creature moves north, " + std::to_string(seed + static_cast<int>(text.size()));
    text.resize(size);
    return text;
}

struct Setup
{
    bool checksum;
    bool sequence;
    bool xtea;
    int compression; // 0 none, 1 a stream per message, 2 one stream
};

// Block frames always carry the 4-byte field, and compressed block frames are
// enciphered, as servers send them.
Setup setupFor(Config config, bool blocks)
{
    switch (config) {
    case Plain: return { blocks, false, false, 0 };
    case Checksum: return { true, false, false, 0 };
    case Xtea: return { true, false, true, 0 };
    case Whole: return { true, true, blocks, 1 };
    case Stream: return { true, true, blocks, 2 };
    }
    return {};
}

void applyFlags(PacketFraming& framing, const Setup& setup)
{
    framing.setXteaKey(1, 2, 3, 4);
    if (setup.checksum)
        framing.enableChecksum();
    if (setup.sequence)
        framing.enableSequencedPackets();
    if (setup.xtea)
        framing.enableXteaEncryption();
}

class FrameSource
{
public:
    FrameSource(const Setup& setup, int count) : m_setup(setup)
    {
        deflateInit2(&m_z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        applyFlags(m_cipher, setup);
        for (int i = 0; i < count; ++i) {
            const std::string body = payload(payloadSize(i), i);
            m_payloadBytes += body.size();
            frames.push_back(build(body));
        }
        deflateEnd(&m_z);
    }

    std::vector<std::string> frames;
    size_t payloadBytes() const { return m_payloadBytes; }

private:
    std::string compress(const std::string& input)
    {
        std::string output(input.size() + 1024, '\0');
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        m_z.avail_in = static_cast<uInt>(input.size());
        m_z.next_out = reinterpret_cast<Bytef*>(output.data());
        m_z.avail_out = static_cast<uInt>(output.size());
        deflate(&m_z, m_setup.compression == 2 ? Z_SYNC_FLUSH : Z_FINISH);
        output.resize(output.size() - m_z.avail_out);
        if (m_setup.compression == 2)
            output.resize(output.size() - 4);
        else
            deflateReset(&m_z);
        return output;
    }

    std::string build(const std::string& body)
    {
        OutputMessage out;
        out.addBytes(m_setup.compression ? compress(body) : body);
        if (g_gameHook.usesBlockFrames())
            out.padToBlocks();
        if (m_setup.xtea)
            m_cipher.encipherMessage(out);
        if (m_setup.sequence)
            out.prependSequence(m_setup.compression ? 0x80000000u : 0);
        else if (m_setup.checksum)
            out.prependChecksum();
        if (g_gameHook.usesBlockFrames())
            out.prependBlockCount();
        else
            out.prependSize();
        return std::string(out.getBuffer());
    }

    Setup m_setup;
    PacketFraming m_cipher;
    z_stream m_z{};
    size_t m_payloadBytes{ 0 };
};

// The receive steps over 100k frames; one stream pass per iteration, since a
// continuous stream cannot be replayed into the same inflater.
void BM_Receive(benchmark::State& state)
{
    const auto config = static_cast<Config>(state.range(0));
    const bool blocks = state.range(1) != 0;
    g_gameHook.setClientVersion(blocks ? 1405 : 1098);
    const Setup setup = setupFor(config, blocks);
    const int distinct = setup.compression == 2 ? FramesPerPass : DistinctFrames;
    const FrameSource source(setup, distinct);
    const size_t bytesPerPass = source.payloadBytes() * (FramesPerPass / distinct);
    auto message = std::make_shared<InputMessage>();

    size_t allocations = 0;
    bool failed = false;
    for (auto _ : state) {
        state.PauseTiming();
        auto framing = std::make_unique<PacketFraming>();
        applyFlags(*framing, setup);
        state.ResumeTiming();
        const size_t before = g_allocations.load(std::memory_order_relaxed);
        for (int i = 0; i < FramesPerPass; ++i) {
            const std::string& frame = source.frames[static_cast<size_t>(i % distinct)];
            const auto* bytes = reinterpret_cast<const uint8_t*>(frame.data());
            framing->prepareReceive(*message);
            const int32_t length = framing->receiveHeader(*message, bytes);
            failed |= length < 0 || !framing->receiveBody(*message, bytes + 2, static_cast<uint16_t>(length));
            benchmark::DoNotOptimize(message->getUnreadSize());
        }
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    if (failed)
        state.SkipWithError("a frame was refused");
    state.SetLabel(std::string(ConfigNames[config]) + (blocks ? " block form" : " classic form"));
    state.SetBytesProcessed(static_cast<int64_t>(bytesPerPass) * state.iterations());
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(FramesPerPass) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["allocs/frame"] = static_cast<double>(allocations) / (static_cast<double>(FramesPerPass) * static_cast<double>(state.iterations()));
    g_gameHook.setClientVersion(0);
}
BENCHMARK(BM_Receive)->ArgsProduct({ { Plain, Checksum, Xtea, Whole, Stream }, { 0, 1 } })->Unit(benchmark::kMillisecond);


// What one KiB of frame body costs each step of a checksummed XTEA round
// trip: enciphering and the checksum on the way out, the checksum and
// deciphering on the way back.
void BM_StepPerKiB(benchmark::State& state)
{
    const int step = static_cast<int>(state.range(0));
    const xtea::Key key{ 1, 2, 3, 4 };
    std::vector<uint8_t> data(1024);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 31);
    for (auto _ : state) {
        if (step == 0)
            xtea::encrypt(data.data(), data.size(), key);
        else if (step == 1)
            xtea::decrypt(data.data(), data.size(), key);
        else
            benchmark::DoNotOptimize(stdext::adler32(data.data(), data.size()));
        benchmark::ClobberMemory();
    }
    state.SetLabel(step == 0 ? "xtea encrypt" : step == 1 ? "xtea decrypt" : "adler32");
    state.SetBytesProcessed(static_cast<int64_t>(data.size()) * state.iterations());
}
BENCHMARK(BM_StepPerKiB)->DenseRange(0, 2)->Unit(benchmark::kNanosecond);

}
