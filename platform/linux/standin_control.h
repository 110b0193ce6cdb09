#pragma once
// What tests can see of, and do to, the Linux stand-in platform: live block counts of the
// process heap and of the module's allocator, injected allocation failures, the order of
// heap frees, and the text written to the debugger output.

extern "C" {

// Blocks handed out and not yet freed.
long StandInLiveHeapBlocks();
long StandInLiveModuleBlocks();
// Heap calls that named a heap other than the one GetProcessHeap gives (null included).
long StandInForeignHeapCalls();
// Allocations of either kind made since load or the last reset.
long StandInAllocationCount();

// Makes the allocation with this number (counted from 0 from now on, both kinds together)
// fail; a negative number turns injection off. Only that one allocation fails.
void StandInFailAllocation(long allocationIndex);

// Called with the block of every HeapFree, null included, before the block is freed, so a
// test can see what is given back in which order; null stops the calls. The block is freed
// only when the observer says so: refused, HeapFree frees nothing and fails, as a heap that
// checks its blocks does, so that a watcher can keep a module from freeing what is no block.
void StandInObserveHeapFrees(bool (*observer)(void* block));
// Called with what every allocation gave (null when it failed), which heap made it (0 the
// process heap, 1 the module's allocator) and the bytes asked for, in order; null stops the calls.
void StandInObserveAllocations(void (*observer)(void* given, unsigned heap, unsigned long bytes));

// What was written with OutputDebugStringA since load or the last clear: the most recent
// whole lines within 1 MiB, after a first line "(N earlier lines of debugger output dropped)"
// when older ones had to go.
const char* StandInDebugOutput();
long StandInDroppedDebugLines();
void StandInClearDebugOutput();

// Forgets counts, injections, the observers and debugger output; live blocks stay counted.
void StandInResetCounters();
}
