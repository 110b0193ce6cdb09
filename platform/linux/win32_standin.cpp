#include "platform/linux/win32_standin.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "platform/linux/standin_control.h"
#include "platform/linux/standin_state.h"

namespace {

int processHeapTag;  // its address is the process heap's handle
long liveHeapBlocks;
long foreignHeapCalls;
long allocationCount;
long failingAllocation = -1;
bool (*freeObserver)(void* block);
void (*allocationObserver)(void* given, unsigned heap, unsigned long bytes);
// The debugger's window keeps the most recent text only: a traced soak of millions of calls
// would otherwise hold every line. Trimmed at twice the budget, so appending stays cheap.
constexpr std::size_t kDebugOutputBudget = std::size_t{1} << 20;
// Never destroyed: a module that the host leaves loaded says its last words at exit, after
// the statics of this library would have been torn down.
std::string& debugOutput = *new std::string;
long droppedDebugLines;
std::string& shownDebugOutput = *new std::string;
thread_local DWORD lastError;
// What OutputDebugStringA leaves in the last error with no debugger attached, as on Wine.
constexpr DWORD kErrorFileNotFound = 2;
// What HeapFree leaves there when it refuses a block.
constexpr DWORD kErrorInvalidParameter = 87;

HANDLE TheProcessHeap() { return &processHeapTag; }

// What each live block was asked for, as HeapSize answers it, by the block's address with its
// bits inverted: a leak checker must not take the table for a reference to the block and miss a
// leak. Never destroyed: a host may free its blocks from its own static destructors.
std::unordered_map<std::uintptr_t, SIZE_T>& BlockSizes() {
    static auto* sizes = new std::unordered_map<std::uintptr_t, SIZE_T>;
    return *sizes;
}

std::uintptr_t SizeKey(const void* block) { return ~reinterpret_cast<std::uintptr_t>(block); }

void CheckHeap(HANDLE heap) {
    if (heap != TheProcessHeap()) ++foreignHeapCalls;
}

// Drops whole lines from the front until at most the budget is left.
void TrimDebugOutput() {
    if (debugOutput.size() <= kDebugOutputBudget) return;
    std::size_t cut = debugOutput.find('\n', debugOutput.size() - kDebugOutputBudget - 1);
    cut = cut == std::string::npos ? debugOutput.size() - kDebugOutputBudget : cut + 1;
    droppedDebugLines += std::count(debugOutput.begin(), debugOutput.begin() + static_cast<std::ptrdiff_t>(cut), '\n');
    debugOutput.erase(0, cut);
}

void ClearDebugOutput() {
    debugOutput.clear();
    droppedDebugLines = 0;
}

}  // namespace

namespace tolm::standin {

bool NextAllocationFails() { return allocationCount++ == failingAllocation; }

void* NoteAllocation(void* given, AllocationHeap heap, unsigned long bytes) {
    if (allocationObserver != nullptr) allocationObserver(given, static_cast<unsigned>(heap), bytes);
    return given;
}

}  // namespace tolm::standin

extern "C" {

HANDLE GetProcessHeap() { return TheProcessHeap(); }

LPVOID HeapAlloc(HANDLE heap, DWORD, SIZE_T bytes) {
    CheckHeap(heap);
    using tolm::standin::AllocationHeap;
    if (tolm::standin::NextAllocationFails()) return tolm::standin::NoteAllocation(nullptr, AllocationHeap::Process, bytes);
    // A zero-byte request still gets a block of its own, as on Windows.
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) return tolm::standin::NoteAllocation(nullptr, AllocationHeap::Process, bytes);
    ++liveHeapBlocks;
    BlockSizes()[SizeKey(block)] = bytes;
    return tolm::standin::NoteAllocation(block, AllocationHeap::Process, bytes);
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID block) {
    CheckHeap(heap);
    if (freeObserver != nullptr && !freeObserver(block)) {
        lastError = kErrorInvalidParameter;
        return FALSE;
    }
    if (block == nullptr) return TRUE;
    --liveHeapBlocks;
    BlockSizes().erase(SizeKey(block));
    std::free(block);
    return TRUE;
}

SIZE_T HeapSize(HANDLE heap, DWORD, LPCVOID block) {
    CheckHeap(heap);
    const auto found = BlockSizes().find(SizeKey(block));
    return found == BlockSizes().end() ? static_cast<SIZE_T>(-1) : found->second;
}

void OutputDebugStringA(LPCSTR text) {
    if (text != nullptr) debugOutput += text;
    if (debugOutput.size() > 2 * kDebugOutputBudget) TrimDebugOutput();
    lastError = kErrorFileNotFound;
}

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }

long StandInLiveHeapBlocks() { return liveHeapBlocks; }
long StandInForeignHeapCalls() { return foreignHeapCalls; }
long StandInAllocationCount() { return allocationCount; }
void StandInFailAllocation(long allocationIndex) {
    failingAllocation = allocationIndex < 0 ? -1 : allocationCount + allocationIndex;
}
void StandInObserveHeapFrees(bool (*observer)(void* block)) { freeObserver = observer; }
void StandInObserveAllocations(void (*observer)(void* given, unsigned heap, unsigned long bytes)) {
    allocationObserver = observer;
}
const char* StandInDebugOutput() {
    TrimDebugOutput();
    if (droppedDebugLines == 0) return debugOutput.c_str();
    shownDebugOutput =
        "(" + std::to_string(droppedDebugLines) + " earlier lines of debugger output dropped)\n" + debugOutput;
    return shownDebugOutput.c_str();
}
long StandInDroppedDebugLines() {
    TrimDebugOutput();
    return droppedDebugLines;
}
void StandInClearDebugOutput() { ClearDebugOutput(); }
void StandInResetCounters() {
    foreignHeapCalls = 0;
    allocationCount = 0;
    failingAllocation = -1;
    freeObserver = nullptr;
    allocationObserver = nullptr;
    ClearDebugOutput();
}

}  // extern "C"
