#include "platform/module_memory.h"

#include <cstdlib>

namespace tolm::platform {

// The C run-time heap of the module, distinct from the process heap.
void* AllocateModuleMemory(std::size_t bytes) { return std::malloc(bytes); }

void FreeModuleMemory(void* block) { std::free(block); }

}  // namespace tolm::platform
