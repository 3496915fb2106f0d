// Reads through the archive appended to an executable against the same files
// in a plain directory, and the cached getters of FileStream.
#include "app/core/logger.h"
#include "resources/resourcemanager.h"

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <physfs.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int FileCount = 32;
constexpr size_t FileSize = 128 * 1024;

std::string fileName(int i)
{
    return "data/file" + std::to_string(i) + ".bin";
}

std::string fileContent(int i)
{
    // Text-like bytes: compressible, but not trivially.
    std::mt19937 rng(static_cast<unsigned>(i));
    std::string content(FileSize, '\0');
    for (char& c : content)
        c = static_cast<char>('a' + rng() % 16);
    return content;
}

std::string zipOf(bool stored)
{
    std::vector<char> buffer(FileCount * FileSize * 2);
    size_t used = 0;
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    if (stored)
        archive_write_set_options(writer, "zip:compression=store");
    archive_write_open_memory(writer, buffer.data(), buffer.size(), &used);
    for (int i = 0; i < FileCount; ++i) {
        const std::string content = fileContent(i);
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, fileName(i).c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
        archive_write_header(writer, entry);
        archive_write_data(writer, content.data(), content.size());
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    return std::string(buffer.data(), used);
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Built once: a plain directory and two executables with archives appended.
struct Fixture
{
    std::filesystem::path root;

    Fixture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qen-bench-XXXXXX").string();
        root = mkdtemp(pattern.data());
        for (int i = 0; i < FileCount; ++i)
            writeFile(root / "plain" / fileName(i), fileContent(i));
        const std::string program(256 * 1024, '\x90');
        writeFile(root / "deflate.exe", program + zipOf(false));
        writeFile(root / "stored.exe", program + zipOf(true));
    }
    ~Fixture() { std::filesystem::remove_all(root); }
};

const Fixture& fixture()
{
    static Fixture f;
    return f;
}

enum Source { PlainDirectory, StoredArchive, DeflatedArchive };

// Mounts one source for the benchmark's lifetime.
class Mounted
{
public:
    explicit Mounted(Source source)
    {
        g_logger.setLevel(Fw::LogWarning);
        g_resources.init(nullptr);
        const Fixture& f = fixture();
        if (source == PlainDirectory)
            g_resources.addSearchPath((f.root / "plain").string());
        else
            g_resources.mountAppendedArchive(f.root / (source == StoredArchive ? "stored.exe" : "deflate.exe"));
    }
    ~Mounted() { g_resources.terminate(); }
};

void BM_SequentialRead(benchmark::State& state)
{
    Mounted mounted(static_cast<Source>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < FileCount; ++i) {
            const std::string content = g_resources.readFileContents("/" + fileName(i));
            bytes += content.size();
            benchmark::DoNotOptimize(content.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_SequentialRead)->ArgName("source")->Arg(PlainDirectory)->Arg(StoredArchive)->Arg(DeflatedArchive);

void BM_RandomRead(benchmark::State& state)
{
    Mounted mounted(static_cast<Source>(state.range(0)));
    std::vector<FileStreamPtr> files;
    for (int i = 0; i < FileCount; ++i)
        files.push_back(g_resources.openFile("/" + fileName(i)));
    std::mt19937 rng(42);
    char buffer[256];
    for (auto _ : state) {
        FileStream& file = *files[rng() % FileCount];
        file.seek(static_cast<uint32_t>(rng() % (FileSize - sizeof(buffer))));
        benchmark::DoNotOptimize(file.read(buffer, sizeof(buffer)));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sizeof(buffer)));
}
BENCHMARK(BM_RandomRead)->ArgName("source")->Arg(PlainDirectory)->Arg(StoredArchive)->Arg(DeflatedArchive);

void BM_OpenAndCache(benchmark::State& state)
{
    Mounted mounted(static_cast<Source>(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        FileStreamPtr file = g_resources.openFile("/" + fileName(i++ % FileCount));
        file->cache();
        benchmark::DoNotOptimize(file->size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FileSize));
}
BENCHMARK(BM_OpenAndCache)->ArgName("source")->Arg(PlainDirectory)->Arg(StoredArchive)->Arg(DeflatedArchive);

template<typename Read>
void cachedGetters(benchmark::State& state, size_t width, Read read)
{
    Mounted mounted(PlainDirectory);
    FileStreamPtr file = g_resources.openFile("/" + fileName(0));
    file->cache();
    const uint32_t end = static_cast<uint32_t>(FileSize - FileSize % width);
    for (auto _ : state) {
        if (file->tell() >= end)
            file->seek(0);
        benchmark::DoNotOptimize(read(*file));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * width));
}

void BM_CachedGetU8(benchmark::State& state) { cachedGetters(state, 1, [](FileStream& f) { return f.getU8(); }); }
void BM_CachedGetU16(benchmark::State& state) { cachedGetters(state, 2, [](FileStream& f) { return f.getU16(); }); }
void BM_CachedGetU32(benchmark::State& state) { cachedGetters(state, 4, [](FileStream& f) { return f.getU32(); }); }
void BM_CachedGetU64(benchmark::State& state) { cachedGetters(state, 8, [](FileStream& f) { return f.getU64(); }); }
BENCHMARK(BM_CachedGetU8);
BENCHMARK(BM_CachedGetU16);
BENCHMARK(BM_CachedGetU32);
BENCHMARK(BM_CachedGetU64);

void BM_CachedGetString(benchmark::State& state)
{
    Mounted mounted(PlainDirectory);
    // Strings of 32 bytes: a 16-bit length and the text, one after another.
    FileStreamPtr out = g_resources.openFile("/" + fileName(0));
    out->cache();
    std::string strings;
    for (int i = 0; i < 1024; ++i) {
        strings += static_cast<char>(30);
        strings += '\0';
        strings += std::string(30, static_cast<char>('a' + i % 26));
    }
    const std::filesystem::path path = fixture().root / "plain" / "strings.bin";
    writeFile(path, strings);
    FileStreamPtr file = g_resources.openFile("/strings.bin");
    file->cache();
    for (auto _ : state) {
        if (file->eof())
            file->seek(0);
        benchmark::DoNotOptimize(file->getString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 32));
}
BENCHMARK(BM_CachedGetString);

}
