#pragma once
// Blocks shared with the host live on the process heap: asked for without clearing, given
// back without options, the heap's handle read at each use.
#include <cstddef>

#include "platform/platform.h"

namespace tolm {

// The process-wide heap, from which the host allocates what it hands the module to free.
// The entry point stores it on every call.
extern HANDLE processHeap;

inline void* AllocateFromProcessHeap(std::size_t bytes) { return HeapAlloc(processHeap, 0, bytes); }

// Null is never handed on to the heap.
inline void FreeToProcessHeap(void* block) {
    if (block != nullptr) HeapFree(processHeap, 0, block);
}

}  // namespace tolm
