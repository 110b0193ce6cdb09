/*
 * Wraps HeapSize between a save and a restore of the last-error value.
 */
#include "platform/heap_block_size.h"

#include "platform/platform.h"

namespace tolm::platform {

std::uint32_t ProcessHeapBlockSize(const void* block) {
    const DWORD lastError = GetLastError();
    const SIZE_T bytes = HeapSize(GetProcessHeap(), 0, block);
    SetLastError(lastError);
    // All ones is HeapSize's failure answer; a zero-byte block gives 0 too.
    return bytes == static_cast<SIZE_T>(-1) ? 0 : static_cast<std::uint32_t>(bytes);
}

}  // namespace tolm::platform
