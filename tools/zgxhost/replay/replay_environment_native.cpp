#include "platform/linux/standin_control.h"
#include "tools/zgxhost/replay/replay_environment.h"

namespace tolm::zgxhost {
namespace {

std::vector<WatchedAllocation> allocations;
std::vector<std::uint32_t> frees;

std::uint32_t Word(void* address) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address)); }

void NoteAllocation(void* given, unsigned heap, unsigned long bytes) {
    allocations.push_back({heap, static_cast<std::uint32_t>(bytes), Word(given)});
}

void NoteFree(void* block) {
    if (block != nullptr) frees.push_back(Word(block));
}

}  // namespace

std::vector<std::string> WatchModuleEnvironment(const tools::ModuleLoader&) { return {}; }

void BeginWatchedCall(std::optional<std::size_t> failingAllocation) {
    // Also forgets the debugger output so far.
    StandInResetCounters();
    if (failingAllocation) StandInFailAllocation(static_cast<long>(*failingAllocation));
    allocations.clear();
    frees.clear();
    StandInObserveAllocations(&NoteAllocation);
    StandInObserveHeapFrees(&NoteFree);
}

WatchedCall EndWatchedCall() {
    StandInObserveAllocations(nullptr);
    StandInObserveHeapFrees(nullptr);
    StandInFailAllocation(-1);
    std::string output = StandInDebugOutput();
    // The stand-in's own first line, when a call wrote more than it keeps.
    if (StandInDroppedDebugLines() > 0) output.erase(0, output.find('\n') + 1);
    return {allocations, frees, std::move(output)};
}

}  // namespace tolm::zgxhost
