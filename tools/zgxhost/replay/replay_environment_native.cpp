#include "platform/linux/standin_control.h"
#include "tools/zgxhost/replay/replay_environment.h"

namespace tolm::zgxhost {
namespace {

// What the call being watched did; everything is seen here.
WatchedCall watched{std::vector<WatchedAllocation>(), std::vector<WatchedFree>(), std::string()};
FreeCheck freeCheck;
bool inCall = false;
bool failing = false;  // an allocation of the call is to fail

std::uint32_t Word(void* address) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address)); }

void NoteAllocation(void* given, unsigned heap, unsigned long bytes) {
    if (!inCall) return;
    watched.allocations->push_back({heap, static_cast<std::uint32_t>(bytes), Word(given)});
    freeCheck.Allocated(Word(given));
}

bool NoteFree(void* block) {
    if (!inCall || block == nullptr) return true;
    const bool made = freeCheck.Free(Word(block));
    watched.processHeapFrees->push_back({Word(block), made});
    return made;
}

}  // namespace

// The observers stay for good and pass by what happens outside a call: set and reset around
// each one, they would cost four calls into the stand-in a call.
std::vector<std::string> WatchModuleEnvironment(const tools::ModuleLoader&) {
    StandInObserveAllocations(&NoteAllocation);
    StandInObserveHeapFrees(&NoteFree);
    return {};
}

void BeginWatchedCall(std::optional<std::size_t> failingAllocation, const LiveBlockTest& liveBefore) {
    // The output of what ran between the calls (the module's loading) is no call's.
    StandInClearDebugOutput();
    failing = failingAllocation.has_value();
    if (failing) StandInFailAllocation(static_cast<long>(*failingAllocation));
    watched.allocations->clear();
    watched.processHeapFrees->clear();
    watched.debuggerOutput->clear();
    freeCheck.Begin(liveBefore);
    inCall = true;
}

const WatchedCall& EndWatchedCall() {
    inCall = false;
    if (failing) StandInFailAllocation(-1);
    // Most calls write nothing to the debugger.
    if (const char* output = StandInDebugOutput(); *output != '\0') {
        watched.debuggerOutput->assign(output);
        // The stand-in's own first line, when a call wrote more than it keeps.
        if (StandInDroppedDebugLines() > 0) watched.debuggerOutput->erase(0, watched.debuggerOutput->find('\n') + 1);
    }
    return watched;
}

}  // namespace tolm::zgxhost
