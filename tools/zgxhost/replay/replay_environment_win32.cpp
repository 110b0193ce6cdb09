/*
 * Redirects the allocation, free and debugger-output functions that the replayed module imports to
 * wrappers here, which note what the module does and can fail one chosen allocation.
 * WatchModuleEnvironment has to come first: it fills the saved function pointers that the wrappers
 * forward to, and the flags that say what could be watched. After that each replayed call is
 * bracketed by BeginWatchedCall, which resets the shared notes and raises inCall, and
 * EndWatchedCall, which lowers it and hands the notes back. Outside such a bracket the wrappers
 * only forward.
 */
#include <windows.h>

#include <cstdlib>

#include "tools/wide_text/wide_text.h"
#include "tools/zgxhost/replay/replay_environment.h"
#include "tools/zgxhost/system/import_table.h"

namespace tolm::zgxhost {
namespace {

// The module's own allocator is the C run-time's, whichever one it was linked to.
constexpr std::string_view kRunTimeLibraries[] = {"msvcrt.dll",  "ucrtbase.dll", "api-ms-win-crt-heap-l1-1-0.dll",
                                                  "msvcr70.dll", "msvcr71.dll",  "msvcr80.dll",
                                                  "msvcr90.dll", "msvcr100.dll", "msvcr110.dll",
                                                  "msvcr120.dll"};

using HeapAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
using HeapReAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, LPVOID, SIZE_T);
using HeapFreeFn = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);
using MallocFn = void*(__cdecl*)(std::size_t);
using CallocFn = void*(__cdecl*)(std::size_t, std::size_t);
using ReallocFn = void*(__cdecl*)(void*, std::size_t);
using DebugTextFn = void(WINAPI*)(LPCSTR);
using WideDebugTextFn = void(WINAPI*)(LPCWSTR);

// What the module's imports held before they were redirected here.
HeapAllocFn heapAlloc;
HeapReAllocFn heapReAlloc;
HeapFreeFn heapFree;
MallocFn runTimeMalloc;
CallocFn runTimeCalloc;
ReallocFn runTimeRealloc;
DebugTextFn debugText;
WideDebugTextFn wideDebugText;

// The switch of all the wrappers: while it is false they note nothing, fail nothing and pass
// debugger text on.
bool inCall = false;
std::size_t allocations = 0;
// Counted from 0 within one call, over all five allocating functions together. Empty, it equals no
// count, so nothing is failed.
std::optional<std::size_t> failing;
bool watchesAllocations = false;
std::vector<WatchedAllocation> given;
std::vector<WatchedFree> frees;
FreeCheck freeCheck;
std::string debuggerOutput;
bool watchesFrees = false;
bool watchesDebugger = false;

std::uint32_t Word(const void* address) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
}

// The count moves only inside a call, since the && stops before it otherwise. With `failing` at 2
// the counts 0 and 1 go through and the third allocation fails.
bool NextAllocationFails() { return inCall && allocations++ == failing; }

// The recording's numbering: any heap but the process heap is the module's own.
constexpr std::uint32_t kProcessHeap = 0;
constexpr std::uint32_t kModuleHeap = 1;

std::uint32_t HeapOf(HANDLE heap) { return heap == GetProcessHeap() ? kProcessHeap : kModuleHeap; }

// Failed allocations are noted too, with address 0, so the list keeps one entry for each attempt
// in the order they were made.
void* Noted(void* block, std::uint32_t heap, std::size_t bytes) {
    if (inCall) {
        given.push_back({heap, static_cast<std::uint32_t>(bytes), Word(block)});
        freeCheck.Allocated(Word(block));
    }
    return block;
}

// An allocation chosen to fail never reaches the real heap; the module just sees the null that a
// full heap would give it.
LPVOID WINAPI WatchedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    return Noted(NextAllocationFails() ? nullptr : heapAlloc(heap, flags, bytes), HeapOf(heap), bytes);
}

// When this is made to fail, the old block is left untouched and still the module's, as after a
// real failure.
LPVOID WINAPI WatchedHeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes) {
    return Noted(NextAllocationFails() ? nullptr : heapReAlloc(heap, flags, block, bytes), HeapOf(heap), bytes);
}

BOOL WINAPI WatchedHeapFree(HANDLE heap, DWORD flags, LPVOID block) {
    // Only frees of the process heap are compared. A null block, another heap or a free between
    // calls goes straight to the real function.
    if (inCall && block != nullptr && heap == GetProcessHeap()) {
        const bool made = freeCheck.Free(Word(block));
        // Noted before the refusal below, so that a free which was not made is in the list as
        // well, marked as such.
        frees.push_back({Word(block), made});
        if (!made) {
            // A refused free must look like one that HeapFree itself turned down: FALSE, with an
            // error code set, and the real heap never touched.
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    return heapFree(heap, flags, block);
}

// Noted as the module's heap without asking which heap the run-time really draws on.
void* __cdecl WatchedMalloc(std::size_t bytes) {
    return Noted(NextAllocationFails() ? nullptr : runTimeMalloc(bytes), kModuleHeap, bytes);
}

void* __cdecl WatchedCalloc(std::size_t count, std::size_t bytes) {
    // The note holds the whole size: 4 items of 16 bytes are noted as 64.
    return Noted(NextAllocationFails() ? nullptr : runTimeCalloc(count, bytes), kModuleHeap, count * bytes);
}

void* __cdecl WatchedRealloc(void* block, std::size_t bytes) {
    return Noted(NextAllocationFails() ? nullptr : runTimeRealloc(block, bytes), kModuleHeap, bytes);
}

// A line of a call's is the replay's to compare, and goes no further: passed on, each line
// would cost Wine a raised exception and a trip to its server, 200 times the call itself.
void WINAPI WatchedDebugText(LPCSTR text) {
    if (!inCall) return debugText(text);
    if (text != nullptr) debuggerOutput += text;
}

void WINAPI WatchedWideDebugText(LPCWSTR text) {
    if (!inCall) return wideDebugText(text);
    // Wide text is narrowed and joins the same string, so lines of both kinds stay in the order
    // the module wrote them.
    if (text != nullptr) debuggerOutput += tools::Narrow(text);
}

}  // namespace

std::vector<std::string> WatchModuleEnvironment(const tools::ModuleLoader& module) {
    // Any address inside the module finds its image; createDriver is one that the loader already
    // has.
    void* image = ImageHolding(reinterpret_cast<const void*>(module.createDriver));
    if (image == nullptr)
        return {"zgxhost could not find the module's image: its heap and debugger calls were not watched"};
    // Each one tried: a module may import any of them.
    const bool allocates = RedirectImport(image, kSystemLibraries, "HeapAlloc", heapAlloc, &WatchedHeapAlloc) |
                           RedirectImport(image, kSystemLibraries, "HeapReAlloc", heapReAlloc, &WatchedHeapReAlloc) |
                           RedirectImport(image, kRunTimeLibraries, "malloc", runTimeMalloc, &WatchedMalloc) |
                           RedirectImport(image, kRunTimeLibraries, "calloc", runTimeCalloc, &WatchedCalloc) |
                           RedirectImport(image, kRunTimeLibraries, "realloc", runTimeRealloc, &WatchedRealloc);
    // A flag, which hides the list of the same name for the rest of this function.
    const bool frees = RedirectImport(image, kSystemLibraries, "HeapFree", heapFree, &WatchedHeapFree);
    const bool writes =
        RedirectImport(image, kSystemLibraries, "OutputDebugStringA", debugText, &WatchedDebugText) |
        RedirectImport(image, kSystemLibraries, "OutputDebugStringW", wideDebugText, &WatchedWideDebugText);
    std::vector<std::string> notes;
    // What cannot be watched becomes a note and no error: the replay goes on and compares the
    // rest.
    if (!allocates) {
        notes.push_back(
            "the module imports none of HeapAlloc, HeapReAlloc, malloc, calloc and realloc from the system or a C "
            "run-time that zgxhost knows: an allocation that failed in the recording was not failed again");
    }
    if (!frees) notes.push_back("the module does not import HeapFree: its process-heap frees were not compared");
    if (!writes) {
        notes.push_back(
            "the module imports neither OutputDebugStringA nor OutputDebugStringW: its debugger output was not "
            "compared");
    }
    watchesAllocations = allocates;
    watchesFrees = frees;
    watchesDebugger = writes;
    return notes;
}

// The wrappers' notes of the call before are dropped here, so its result must have been fetched by
// then. The switch goes up last, when everything is reset.
void BeginWatchedCall(std::optional<std::size_t> failingAllocation, const LiveBlockTest& liveBefore) {
    allocations = 0;
    freeCheck.Begin(liveBefore);
    failing = failingAllocation;
    given.clear();
    frees.clear();
    debuggerOutput.clear();
    inCall = true;
}

const WatchedCall& EndWatchedCall() {
    inCall = false;
    // The last call's, its room kept: copied into, nothing is allocated once it is big enough.
    static WatchedCall call;
    // A kind that is not watched leaves its field as it was constructed, so that "not watched" is
    // not mistaken for "the module did nothing".
    if (watchesAllocations) call.allocations = given;
    if (watchesFrees) call.processHeapFrees = frees;
    if (watchesDebugger) call.debuggerOutput = debuggerOutput;
    // The reference is to the one static result, which the next EndWatchedCall overwrites: compare
    // or copy it before then.
    return call;
}

}  // namespace tolm::zgxhost
