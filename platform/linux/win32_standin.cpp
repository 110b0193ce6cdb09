#include "platform/linux/win32_standin.h"

#include <cstdlib>
#include <string>

#include "platform/linux/standin_control.h"
#include "platform/linux/standin_state.h"

namespace {

int processHeapTag;  // its address is the process heap's handle
long liveHeapBlocks;
long foreignHeapCalls;
long allocationCount;
long failingAllocation = -1;
void (*freeObserver)(void* block);
std::string debugOutput;
thread_local DWORD lastError;

HANDLE TheProcessHeap() { return &processHeapTag; }

void CheckHeap(HANDLE heap) {
    if (heap != TheProcessHeap()) ++foreignHeapCalls;
}

}  // namespace

namespace tolm::standin {

bool NextAllocationFails() { return allocationCount++ == failingAllocation; }

}  // namespace tolm::standin

extern "C" {

HANDLE GetProcessHeap() { return TheProcessHeap(); }

LPVOID HeapAlloc(HANDLE heap, DWORD, SIZE_T bytes) {
    CheckHeap(heap);
    if (tolm::standin::NextAllocationFails()) return nullptr;
    // A zero-byte request still gets a block of its own, as on Windows.
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block != nullptr) ++liveHeapBlocks;
    return block;
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID block) {
    CheckHeap(heap);
    if (freeObserver != nullptr) freeObserver(block);
    if (block == nullptr) return TRUE;
    --liveHeapBlocks;
    std::free(block);
    return TRUE;
}

void OutputDebugStringA(LPCSTR text) {
    if (text != nullptr) debugOutput += text;
}

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }

long StandInLiveHeapBlocks() { return liveHeapBlocks; }
long StandInForeignHeapCalls() { return foreignHeapCalls; }
long StandInAllocationCount() { return allocationCount; }
void StandInFailAllocation(long allocationIndex) {
    failingAllocation = allocationIndex < 0 ? -1 : allocationCount + allocationIndex;
}
void StandInObserveHeapFrees(void (*observer)(void* block)) { freeObserver = observer; }
const char* StandInDebugOutput() { return debugOutput.c_str(); }
void StandInClearDebugOutput() { debugOutput.clear(); }
void StandInResetCounters() {
    foreignHeapCalls = 0;
    allocationCount = 0;
    failingAllocation = -1;
    freeObserver = nullptr;
    debugOutput.clear();
}

}  // extern "C"
