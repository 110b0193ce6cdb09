#include "platform/module_memory.h"

#include <cstdlib>

#include "platform/linux/standin_control.h"
#include "platform/linux/standin_state.h"

namespace {
long liveModuleBlocks;
}

namespace tolm::platform {

void* AllocateModuleMemory(std::size_t bytes) {
    if (standin::NextAllocationFails()) return standin::NoteAllocation(nullptr);
    void* block = std::malloc(bytes);
    if (block != nullptr) ++liveModuleBlocks;
    return standin::NoteAllocation(block);
}

void FreeModuleMemory(void* block) {
    // Null was never counted, so it must not lower the count.
    if (block == nullptr) return;
    --liveModuleBlocks;
    std::free(block);
}

}  // namespace tolm::platform

extern "C" long StandInLiveModuleBlocks() { return liveModuleBlocks; }
