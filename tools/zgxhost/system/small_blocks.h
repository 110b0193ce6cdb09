#pragma once
// Windows only: this program's small blocks (operator new of at most kLargestSmallBlock bytes)
// come from chunks of its own, kept on a free list for each size, and larger ones from the C
// run-time. A replay makes and frees a few small blocks for each call it reads, makes and
// compares, and under Wine a malloc and its free cost about 75 ns through its heap's lock,
// against 16 natively and 12 here. The chunks are taken only up to kSmallBlockBudget bytes
// and never given back; past that, small blocks come from the C run-time too.
#include <cstddef>

namespace tolm::zgxhost {

inline constexpr std::size_t kLargestSmallBlock = 256;
inline constexpr std::size_t kSmallBlockBudget = std::size_t{16} << 20;

// Whether `block` came from the chunks (for the tests: a block from them is never given to free).
bool IsSmallBlock(const void* block);

}  // namespace tolm::zgxhost
