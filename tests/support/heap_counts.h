#pragma once
// The live blocks and allocations that the Linux stand-in counts, for tests that run in both
// builds. Windows has no such counters: there every count reads 0, so a comparison holds
// trivially and the native runs, under the sanitizers and valgrind, are the ones that see a
// block kept or leaked.
#if !defined(_WIN32)
#include "platform/linux/standin_control.h"
#endif

namespace tolm::test {

struct HeapCounts {
    long heapBlocks = 0;        // live on the process heap
    long moduleBlocks = 0;      // live from the module's own allocator
    long allocations = 0;       // of either kind, since the counters were last reset
    long foreignHeapCalls = 0;  // heap calls that named a heap other than the process heap
};

inline HeapCounts CurrentHeapCounts() {
#if defined(_WIN32)
    return {};
#else
    return {StandInLiveHeapBlocks(), StandInLiveModuleBlocks(), StandInAllocationCount(), StandInForeignHeapCalls()};
#endif
}

}  // namespace tolm::test
