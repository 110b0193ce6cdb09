#pragma once
// Blocks shared with the host live on the process heap: asked for without clearing, given
// back without options, the heap's handle read at each use.
#include <cstddef>

#include "module/module_state.h"

namespace tolm {

inline void* AllocateFromProcessHeap(std::size_t bytes) { return HeapAlloc(processHeap, 0, bytes); }

// Null is never handed on to the heap.
inline void FreeToProcessHeap(void* block) {
    if (block != nullptr) HeapFree(processHeap, 0, block);
}

}  // namespace tolm
