#pragma once
// The size of a block of the process heap, which the tracing build's recording gives for each
// host block that the module frees, so that a replay can make the host's blocks as big as the
// host made them. Only the tracing build links it: the default module's imports stay as they are.
#include <cstdint>

namespace tolm::platform {

// The bytes of a live block of the process heap, asked just before the module frees it (so no
// less safe than the free); 0 when the heap cannot say. Leaves the last-error value alone.
std::uint32_t ProcessHeapBlockSize(const void* block);

}  // namespace tolm::platform
