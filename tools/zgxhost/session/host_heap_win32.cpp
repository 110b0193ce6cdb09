/*
 * Counts the process heap's blocks in use by walking its entries.
 */
#include <windows.h>

#include "tools/zgxhost/session/host_heap.h"

namespace tolm::zgxhost {

long LiveProcessHeapBlocks() {
    HANDLE heap = GetProcessHeap();
    long busy = 0;
    // Keeps other threads from changing the heap during the walk.
    HeapLock(heap);
    // A zeroed entry makes HeapWalk start at the first one.
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heap, &entry)) {
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) ++busy;
    }
    HeapUnlock(heap);
    return busy;
}

}  // namespace tolm::zgxhost
