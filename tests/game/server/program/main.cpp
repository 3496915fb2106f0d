// The loopback game server as a program, for the sample and for tests that
// start it as a separate process. It prints its port and public key, one
// "name value" line each, then serves until SIGINT or SIGTERM, or until the
// process that started it ends. A step asked for before the last one has
// been walked is refused, as a real server does.
//   --sample    the sample's island instead of the tests' default world
//   --port N    listen on port N of 127.0.0.1 (default: a free port)
//   --events    once stopped, print what the clients asked, one
//               "event KIND X Y Z DETAIL" line each, for tests of a client
//   --fault F   commit one fault right after the first message of each
//               game: cut-map, unknown-opcode, unknown-creature,
//               floor-past-top, crowded-view, disconnect-mid-message or
//               refuse-and-close;
//               or at each login: close-account-login, cut-character-list
//               or close-game-login; or for the whole game: ignore-steps

#include "game/server/peer/loopbackserver.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr const char* Usage = "usage: %s [--sample] [--port N] [--events] [--fault F]\n";

bool parseFault(const char* text, loopback::GameWorld::Fault& fault)
{
    using Fault = loopback::GameWorld::Fault;
    static constexpr std::pair<const char*, Fault> Names[] = {
        { "cut-map", Fault::CutMap },
        { "unknown-opcode", Fault::UnknownOpcode },
        { "unknown-creature", Fault::UnknownCreature },
        { "floor-past-top", Fault::FloorPastTop },
        { "crowded-view", Fault::CrowdedView },
        { "disconnect-mid-message", Fault::DisconnectMidMessage },
        { "close-account-login", Fault::CloseAccountLogin },
        { "cut-character-list", Fault::CutCharacterList },
        { "close-game-login", Fault::CloseGameLogin },
        { "refuse-and-close", Fault::RefuseAndClose },
        { "ignore-steps", Fault::IgnoreSteps },
    };
    for (const auto& [name, value] : Names) {
        if (std::strcmp(text, name) == 0) {
            fault = value;
            return true;
        }
    }
    return false;
}

bool parsePort(const char* text, uint16_t& port)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 65535)
        return false;
    port = static_cast<uint16_t>(value);
    return true;
}

const char* kindName(loopback::ServerEvent::Kind kind)
{
    using Kind = loopback::ServerEvent::Kind;
    switch (kind) {
    case Kind::AccountLogin: return "account-login";
    case Kind::AccountLoginRefused: return "account-login-refused";
    case Kind::GameLogin: return "game-login";
    case Kind::GameLoginRefused: return "game-login-refused";
    case Kind::Walk: return "walk";
    case Kind::WalkBlocked: return "walk-blocked";
    case Kind::Stop: return "stop";
    case Kind::Turn: return "turn";
    case Kind::Talk: return "talk";
    case Kind::Ping: return "ping";
    case Kind::PingAnswer: return "ping-answer";
    case Kind::Logout: return "logout";
    case Kind::Unhandled: return "unhandled";
    case Kind::Dropped: return "dropped";
    }
    return "unknown";
}

void printEvents(const loopback::EventLog& events)
{
    for (const loopback::ServerEvent& event : events.snapshot())
        std::printf("event %s %u %u %u %s\n", kindName(event.kind), static_cast<unsigned>(event.position.x),
                    static_cast<unsigned>(event.position.y), static_cast<unsigned>(event.position.z), event.detail.c_str());
    std::fflush(stdout);
}

}

int main(int argc, char** argv)
{
    bool sample = false;
    bool events = false;
    uint16_t port = 0;
    loopback::GameWorld::Fault fault = loopback::GameWorld::Fault::None;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sample") == 0) {
            sample = true;
        } else if (std::strcmp(argv[i], "--events") == 0) {
            events = true;
        } else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc && parsePort(argv[i + 1], port)) {
            ++i;
        } else if (std::strcmp(argv[i], "--fault") == 0 && i + 1 < argc && parseFault(argv[i + 1], fault)) {
            ++i;
        } else {
            std::fprintf(stderr, Usage, argv[0]);
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    // Signals are taken by sigwait below, on no other thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A server left behind by a killed script would hold its port: it ends
    // with its parent, even one that had no time to stop it.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        return 0;

    try {
        loopback::GameWorld world = sample ? loopback::GameWorld::makeSample() : loopback::GameWorld::makeDefault();
        world.fault = fault;
        // A client here meets a server's pace: no step before the last one is walked.
        world.pacedSteps = true;
        loopback::LoopbackServer server(std::move(world), nullptr, port);
        std::printf("port %u\nrsa-n %s\nrsa-e %s\n", server.port(), server.key().modulusDecimal().c_str(),
                    server.key().exponentDecimal().c_str());
        std::fflush(stdout);

        int received = 0;
        sigwait(&stopSignals, &received);
        server.stop();
        if (events)
            printEvents(server.events());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "loopback server: %s\n", error.what());
        return 1;
    }
    return 0;
}
