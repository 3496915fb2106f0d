#include "app/core/eventdispatcher.h"

#include <benchmark/benchmark.h>

// Every benchmark program ends as the client does: the dispatchers run and
// drop what is still queued while the globals those events reach still live.
// Left to their static destructors, a deferred geometry event would run after
// the statistics it reports to are gone.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_textDispatcher.shutdown();
    g_dispatcher.shutdown();
    g_mainDispatcher.shutdown();
    return 0;
}
