// The benchmarks' own start: the module is linked in, so its entry point is called here as
// the loader would call it, and the heap is set up to keep what it is given back.
#include <malloc.h>

#include <limits>

#include <benchmark/benchmark.h>

#include "platform/platform.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

int main(int argc, char** argv) {
    // A vertex block of 36 MB would otherwise be a fresh mapping each time, and every case
    // would time the kernel's first-touch page faults instead of the module's work.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
    return 0;
}
