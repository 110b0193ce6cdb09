/*
 * Allocates and frees blocks on the process heap, turning a refused allocation into
 * std::bad_alloc, or into false where the caller only asks whether the size fits.
 */
#include "tools/zgxhost/session/host_heap.h"

#include <new>

#include "platform/platform.h"

namespace tolm::zgxhost {

void* AllocateHostBlock(std::size_t bytes) {
    void* block = HeapAlloc(GetProcessHeap(), 0, bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

bool CanAllocateHostBlock(std::size_t bytes) {
    void* block = HeapAlloc(GetProcessHeap(), 0, bytes);
    if (block == nullptr) return false;
    HeapFree(GetProcessHeap(), 0, block);
    return true;
}

void FreeHostBlock(void* block) { HeapFree(GetProcessHeap(), 0, block); }

}  // namespace tolm::zgxhost
