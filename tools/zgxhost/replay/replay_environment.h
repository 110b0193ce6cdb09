#pragma once
// What the module's environment answers during a replayed call, and what the replay sees of
// it: the allocation that failed in the recorded call fails again at the same request, and
// the process heap's frees and the module's debugger output are noted in order. Outside a
// replayed call everything passes straight through. Natively this goes through the Linux
// stand-in; on Windows through the module's own imports, redirected once it is loaded.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/module_loader/module_loader.h"
#include "tools/zgxhost/replay/free_check.h"

namespace tolm::zgxhost {

// Once, after the module is loaded. Returns what cannot be watched in this module, for the
// report: a module that imports none of the functions gets nothing redirected.
std::vector<std::string> WatchModuleEnvironment(const tools::ModuleLoader& module);

// `failingAllocation`: the number, from 0 in the call, both heaps together, of the allocation
// that fails. `liveBefore`: whether an address is the start of a process-heap block that the
// module may free (see free_check.h), kept by reference until the watch ends; a free of any
// other is refused where frees are seen.
void BeginWatchedCall(std::optional<std::size_t> failingAllocation, const LiveBlockTest& liveBefore);

struct WatchedAllocation {
    std::uint32_t heap;   // as the recording numbers them: 0 the process heap, 1 the module's own
    std::uint32_t bytes;  // asked for
    std::uint32_t given;  // 0 where it failed
};

struct WatchedFree {
    std::uint32_t block;
    bool made;  // false: refused, the block left as it was
};

struct WatchedCall {
    // Each allocation, both heaps together, in order; none where unseen.
    std::optional<std::vector<WatchedAllocation>> allocations;
    std::optional<std::vector<WatchedFree>> processHeapFrees;  // none where they cannot be seen
    std::optional<std::string> debuggerOutput;                 // none where it cannot be seen
};

// Good until the next call's watch begins: its room is kept for it.
const WatchedCall& EndWatchedCall();

}  // namespace tolm::zgxhost
