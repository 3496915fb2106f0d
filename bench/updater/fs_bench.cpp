// Hashing a 512 MiB file through the updater's file system beside the
// system's sha256sum on the same file; the file is made once in a temporary
// folder and removed at exit.
#include "updater/fs.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr size_t FileBytes = size_t{ 512 } << 20;

struct BigFile
{
    std::filesystem::path folder;
    std::string path;

    BigFile()
    {
        folder = std::filesystem::temp_directory_path() / ("qen-fs-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        path = (folder / "payload.bin").string();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // Not all zeros, so nothing along the way can take a short cut.
        std::vector<char> block(size_t{ 1 } << 20);
        uint32_t x = 0x9e3779b9u;
        for (char& c : block) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x);
        }
        for (size_t written = 0; written < FileBytes; written += block.size()) {
            block[0] = static_cast<char>(written >> 20);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    ~BigFile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

const BigFile& bigFile()
{
    static const BigFile instance;
    return instance;
}

// sha256sum over a fixed argument vector, no shell; its first 64 bytes of
// output are the digest.
bool systemSha256(const std::string& path, std::string& hex)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string program = "sha256sum";
    std::string separator = "--";
    std::string file = path;
    char* argv[] = { program.data(), separator.data(), file.data(), nullptr };
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "sha256sum", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; spawned == 0 && (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            out.append(buffer, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    }
    ::close(fds[0]);
    if (spawned != 0)
        return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.size() < 64)
        return false;
    hex = out.substr(0, 64);
    return true;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Both in turn within one run; ratio = ours / sha256sum, target at most 1.2.
void BM_Sha256FileAgainstSha256sum(benchmark::State& state)
{
    const BigFile& file = bigFile();
    qen::updater::Fs& fs = qen::updater::stdFs();
    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        std::string mine;
        std::string reference;
        auto start = std::chrono::steady_clock::now();
        const bool hashed = fs.sha256File(file.path, mine);
        ours += seconds(start);
        start = std::chrono::steady_clock::now();
        const bool spawned = systemSha256(file.path, reference);
        theirs += seconds(start);
        if (!hashed || !spawned || mine != reference) {
            state.SkipWithError("the two digests differ or one could not be made");
            break;
        }
    }
    const double runs = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes));
    state.counters["ours_ms"] = ours / runs * 1e3;
    state.counters["sha256sum_ms"] = theirs / runs * 1e3;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.SetLabel("target ratio at most 1.2");
}
BENCHMARK(BM_Sha256FileAgainstSha256sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
