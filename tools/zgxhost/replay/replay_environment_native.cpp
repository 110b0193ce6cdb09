#include "platform/linux/standin_control.h"
#include "tools/zgxhost/replay/replay_environment.h"

#include <utility>

namespace tolm::zgxhost {
namespace {

std::vector<WatchedAllocation> allocations;
std::vector<WatchedFree> frees;
FreeCheck freeCheck;
bool failing = false;  // an allocation of the call is to fail

std::uint32_t Word(void* address) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address)); }

void NoteAllocation(void* given, unsigned heap, unsigned long bytes) {
    allocations.push_back({heap, static_cast<std::uint32_t>(bytes), Word(given)});
    freeCheck.Allocated(Word(given));
}

bool NoteFree(void* block) {
    if (block == nullptr) return true;
    const bool made = freeCheck.Free(Word(block));
    frees.push_back({Word(block), made});
    return made;
}

}  // namespace

std::vector<std::string> WatchModuleEnvironment(const tools::ModuleLoader&) { return {}; }

void BeginWatchedCall(std::optional<std::size_t> failingAllocation, LiveBlockTest liveBefore) {
    // The output of what ran between the calls (the module's loading) is no call's.
    StandInClearDebugOutput();
    failing = failingAllocation.has_value();
    if (failing) StandInFailAllocation(static_cast<long>(*failingAllocation));
    allocations.clear();
    frees.clear();
    freeCheck.Begin(std::move(liveBefore));
    StandInObserveAllocations(&NoteAllocation);
    StandInObserveHeapFrees(&NoteFree);
}

WatchedCall EndWatchedCall() {
    StandInObserveAllocations(nullptr);
    StandInObserveHeapFrees(nullptr);
    if (failing) StandInFailAllocation(-1);
    WatchedCall watched{allocations, frees, std::string()};
    // Most calls write nothing to the debugger.
    if (const char* output = StandInDebugOutput(); *output != '\0') {
        watched.debuggerOutput->assign(output);
        // The stand-in's own first line, when a call wrote more than it keeps.
        if (StandInDroppedDebugLines() > 0) watched.debuggerOutput->erase(0, watched.debuggerOutput->find('\n') + 1);
    }
    return watched;
}

}  // namespace tolm::zgxhost
