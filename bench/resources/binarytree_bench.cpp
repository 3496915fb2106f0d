// Loading binary tree nodes from a file and from a cached stream, beside the
// plain form that takes each byte with its own stream read; and unpacking a
// downloaded archive.
#include "app/core/logger.h"
#include "resources/binarytree.h"
#include "resources/resourcemanager.h"

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "../allocationcounter.h"

namespace {
std::atomic<size_t>& g_allocations = benchheap::allocations;
}

namespace {

constexpr int Children = 2000;
constexpr int ChildBytes = 96;

// A root of Children nodes, each with data bytes of which some need escapes.
std::string treeFile()
{
    std::string out{ '\xFE', '\x00' };
    for (int c = 0; c < Children; ++c) {
        out += '\xFE';
        for (int i = 0; i < ChildBytes; ++i) {
            const auto byte = static_cast<unsigned char>((c * 31 + i * 7) & 0xFF);
            if (byte >= 0xFD)
                out += '\xFD';
            out += static_cast<char>(byte);
        }
        out += '\xFF';
    }
    out += '\xFF';
    return out;
}

class TreeFixture
{
public:
    TreeFixture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qen-bench-tree-XXXXXX").string();
        m_root = mkdtemp(pattern.data());
        std::ofstream(m_root / "tree.bin", std::ios::binary) << treeFile();
        g_logger.setLevel(Fw::LogWarning);
        g_resources.init(nullptr);
        g_resources.addSearchPath(m_root.string());
    }
    ~TreeFixture()
    {
        g_resources.terminate();
        std::filesystem::remove_all(m_root);
    }

private:
    std::filesystem::path m_root;
};

// The straightforward loader: one stream call per byte.
size_t loadBytewise(FileStream& stream, uint32_t start)
{
    stream.seek(start);
    size_t data = 0;
    for (;;) {
        const uint8_t byte = stream.getU8();
        if (byte == 0xFF)
            return data;
        if (byte == 0xFE) {
            for (int depth = 1; depth > 0;) {
                const uint8_t b = stream.getU8();
                if (b == 0xFE)
                    ++depth;
                else if (b == 0xFF)
                    --depth;
                else if (b == 0xFD)
                    stream.getU8();
            }
        } else {
            if (byte == 0xFD)
                stream.getU8();
            ++data;
        }
    }
}

// The root's own data, every child skipped: the engine's loader against the
// byte-per-call form over the same stream; the ratio is printed once per pair.
void BM_BinaryTreeLoadRoot(benchmark::State& state)
{
    TreeFixture fixture;
    const bool cached = state.range(0) != 0;
    FileStreamPtr stream = g_resources.openFile("/tree.bin");
    if (cached)
        stream->cache();
    const auto timeOf = [&](bool bytewise, int rounds) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i) {
            stream->seek(0);
            auto root = stream->getBinaryTree();
            benchmark::DoNotOptimize(bytewise ? loadBytewise(*stream, 1) : root->getU8());
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    size_t allocations = 0;
    for (auto _ : state) {
        stream->seek(0);
        const size_t before = g_allocations.load(std::memory_order_relaxed);
        auto root = stream->getBinaryTree();
        benchmark::DoNotOptimize(root->getU8());
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(treeFile().size()));
    state.counters["allocs/op"] = benchmark::Counter(static_cast<double>(allocations) / state.iterations());
    const int rounds = cached ? 200 : 4;
    state.counters["bytewise/engine"] = benchmark::Counter(timeOf(true, rounds) / timeOf(false, rounds));
}
BENCHMARK(BM_BinaryTreeLoadRoot)->ArgName("cached")->Arg(0)->Arg(1);

// Every child listed and its data read.
void BM_BinaryTreeChildren(benchmark::State& state)
{
    TreeFixture fixture;
    FileStreamPtr stream = g_resources.openFile("/tree.bin");
    if (state.range(0) != 0)
        stream->cache();
    size_t allocations = 0;
    for (auto _ : state) {
        stream->seek(0);
        const size_t before = g_allocations.load(std::memory_order_relaxed);
        auto root = stream->getBinaryTree();
        size_t read = 0;
        for (const auto& child : root->getChildren()) {
            child->skip(ChildBytes);
            ++read;
        }
        benchmark::DoNotOptimize(read);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(treeFile().size()));
    state.counters["allocs/child"] =
        benchmark::Counter(static_cast<double>(allocations) / state.iterations() / Children);
}
BENCHMARK(BM_BinaryTreeChildren)->ArgName("cached")->Arg(0)->Arg(1);

std::string zipOf(int files, size_t size)
{
    std::string out;
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_open(writer, &out, nullptr,
                       [](archive*, void* data, const void* buffer, size_t n) -> la_ssize_t {
                           static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), n);
                           return static_cast<la_ssize_t>(n);
                       },
                       nullptr);
    std::string content(size, 'x');
    for (size_t i = 0; i < size; ++i)
        content[i] = static_cast<char>('a' + (i * 2654435761u >> 13) % 16);
    for (int f = 0; f < files; ++f) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, ("pkg/data/file" + std::to_string(f) + ".bin").c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(size));
        archive_write_header(writer, entry);
        archive_write_data(writer, content.data(), content.size());
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    return out;
}

void BM_ExtractDownloadedArchive(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qen-bench-extract-XXXXXX").string();
    const std::filesystem::path root = mkdtemp(pattern.data());
    g_logger.setLevel(Fw::LogWarning);
    g_resources.init(nullptr);
    g_resources.setWriteDir(root.string());
    const auto zip = std::make_shared<const std::string>(zipOf(32, 128 * 1024));
    g_resources.setDownloadLookupHook([zip](std::string&) { return zip; });
    for (auto _ : state)
        benchmark::DoNotOptimize(g_resources.extractDownloadedArchive("pack.zip", "out", "pkg", true));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 32 * 128 * 1024);
    g_resources.setDownloadLookupHook({});
    g_resources.terminate();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_ExtractDownloadedArchive)->Unit(benchmark::kMillisecond);

}
