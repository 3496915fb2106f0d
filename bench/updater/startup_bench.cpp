// The whole start-up run as the entry function makes it, without a display:
// up to date against a loopback download host (the time until the program
// may go on starting), against a host that refuses the connection, and the
// manifest's HTTPS request alone beside them.
#include "updater/loopbackhost.h"
#include "updater/signingkey.h"
#include "updater/startup.h"
#include "updater/httplib/httplibtransport.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

const std::string Running = "20240315-0a1b2c3d-linux";

// A loopback port that nothing listens on.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

struct Run
{
    updatertest::SigningKey key;
    std::unique_ptr<updatertest::LoopbackHost> host;
    qen::updater::UpdaterSettings settings;
    qen::updater::StartupSeams seams;
    std::filesystem::path folder;

    explicit Run(bool refusing)
    {
        ::unsetenv("DISPLAY");
        folder = std::filesystem::temp_directory_path() / ("qen-startup-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "quennith") << "build";
        const std::string manifest = key.manifest(updatertest::latestWith("[]", Running));
        if (refusing) {
            settings.host = "127.0.0.1:" + std::to_string(closedPort());
        } else {
            host = std::make_unique<updatertest::LoopbackHost>([manifest](httplib::Server& server) {
                server.Get("/api/v1/client/manifest", [manifest](const httplib::Request&, httplib::Response& response) {
                    response.set_content(manifest, "application/json");
                });
            });
            settings.host = "127.0.0.1:" + std::to_string(host->port());
            seams.caPem = host->caPem();
        }
        settings.exeName = "quennith";
        std::copy(key.publicKey(), key.publicKey() + 32, settings.publicKey.begin());
        seams.exePath = (folder / "quennith").string();
        seams.cachePath = (folder / "updater-cache.json").string();
        seams.log = [](const std::string&) {};
        seams.warn = [](const std::string&, const std::string&) {};
    }
    ~Run() { std::filesystem::remove_all(folder); }

    int once()
    {
        std::vector<std::string> args{ "quennith" };
        const qen::updater::StartupFlags flags = qen::updater::parseStartupOptions(args);
        return qen::updater::runStartupUpdater(args, flags, Running.c_str(), settings, seams);
    }
};

void BM_StartupUpToDate(benchmark::State& state)
{
    Run run(false);
    for (auto _ : state) {
        if (run.once() != -1)
            state.SkipWithError("the run did not let the program continue");
    }
    state.SetLabel("target below 50 ms to continue");
}
BENCHMARK(BM_StartupUpToDate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartupRefusingHost(benchmark::State& state)
{
    Run run(true);
    for (auto _ : state) {
        // No manifest and no cache: this build may not start.
        if (run.once() != 1)
            state.SkipWithError("the run did not refuse the start");
    }
}
BENCHMARK(BM_StartupRefusingHost)->Unit(benchmark::kMillisecond)->UseRealTime();

// The manifest's request alone, the floor under the up-to-date run.
void BM_StartupManifestRequestAlone(benchmark::State& state)
{
    Run run(false);
    const auto transport = qen::updater::makeHttplibTransport({ run.seams.caPem });
    for (auto _ : state) {
        updatertest::RecordingSink sink;
        if (transport->get(run.settings.manifestUrl(), 0, sink).status != 200)
            state.SkipWithError("the host did not answer");
    }
}
BENCHMARK(BM_StartupManifestRequestAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
