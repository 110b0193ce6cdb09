/*
 * Serves the module's memory from malloc, counting live blocks and sharing one allocation
 * numbering and observer with the process heap.
 */
#include "platform/module_memory.h"

#include <cstdlib>

#include "platform/linux/standin_control.h"
#include "platform/linux/standin_state.h"

namespace {
long liveModuleBlocks;
}

namespace tolm::platform {

void* AllocateModuleMemory(std::size_t bytes) {
    using standin::AllocationHeap;
    // The number is used up before malloc runs; an injected failure reaches the observer as null.
    if (standin::NextAllocationFails()) return standin::NoteAllocation(nullptr, AllocationHeap::Module, bytes);
    void* block = std::malloc(bytes);
    if (block != nullptr) ++liveModuleBlocks;
    return standin::NoteAllocation(block, AllocationHeap::Module, bytes);
}

void FreeModuleMemory(void* block) {
    // Null was never counted, so it must not lower the count.
    if (block == nullptr) return;
    --liveModuleBlocks;
    std::free(block);
}

}  // namespace tolm::platform

extern "C" long StandInLiveModuleBlocks() { return liveModuleBlocks; }
