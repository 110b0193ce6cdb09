#pragma once
#include <cstddef>

// The module's own general-purpose allocator: the driver and scene objects live here, never
// on the process heap that the module shares with the host.
namespace tolm::platform {

// Returns null when the memory cannot be had.
void* AllocateModuleMemory(std::size_t bytes);
void FreeModuleMemory(void* block);

}  // namespace tolm::platform
