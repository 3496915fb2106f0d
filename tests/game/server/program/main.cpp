// The loopback game server as a program, for the sample and for tests that
// start it as a separate process. It prints its port and public key, one
// "name value" line each, then serves the default world until SIGINT or
// SIGTERM.

#include "game/server/peer/loopbackserver.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>

#include <pthread.h>

int main(int argc, char** argv)
{
    if (argc > 1) {
        std::fprintf(stderr, "usage: %s\n", argv[0]);
        return std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    // Signals are taken by sigwait below, on no other thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        loopback::LoopbackServer server;
        std::printf("port %u\nrsa-n %s\nrsa-e %s\n", server.port(), server.key().modulusDecimal().c_str(),
                    server.key().exponentDecimal().c_str());
        std::fflush(stdout);

        int received = 0;
        sigwait(&stopSignals, &received);
        server.stop();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "loopback server: %s\n", error.what());
        return 1;
    }
    return 0;
}
