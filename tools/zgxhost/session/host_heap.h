#pragma once
// The process heap as the host uses it: what the host hangs on a scene object comes from
// here, and the driver's teardown gives it back here.
#include <cstddef>

namespace tolm::zgxhost {

void* AllocateHostBlock(std::size_t bytes);
void FreeHostBlock(void* block);

// Whether the process heap can give a block of this size now; the block is given back at once.
bool CanAllocateHostBlock(std::size_t bytes);

// Blocks in use on the process heap now. Only differences between two readings mean anything.
long LiveProcessHeapBlocks();

}  // namespace tolm::zgxhost
