#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <new>

#include "tools/zgxhost/system/small_blocks.h"

namespace tolm::zgxhost {
namespace {

// The system's unit of address space: a block's size is found from the chunk its address is in.
constexpr unsigned kChunkShift = 16;
constexpr std::size_t kChunkBytes = std::size_t{1} << kChunkShift;
// Multiples of 16, the alignment that operator new promises here; a chunk starts aligned.
constexpr std::size_t kClassBytes[] = {16, 32, 48, 64, 96, 128, 192, 256};
static_assert(kClassBytes[std::size(kClassBytes) - 1] == kLargestSmallBlock);

// The class of a block of n bytes, at n's 16-byte step.
constexpr auto kClassOfStep = [] {
    std::array<unsigned char, kLargestSmallBlock / 16 + 1> classes{};
    unsigned char size = 0;
    for (std::size_t step = 0; step < classes.size(); ++step) {
        while (kClassBytes[size] < step * 16) ++size;
        classes[step] = size;
    }
    return classes;
}();

struct FreeBlock {
    FreeBlock* next;
};

struct SizeClass {
    FreeBlock* free;
    char* carved;  // the newest chunk's next block never handed out
    char* end;     // of that chunk's whole blocks
};

// All constant-initialized: operator new may run before any constructor of this program.
// Held for a few instructions (a chunk's VirtualAlloc aside): a lock of the system's costs
// Wine, uncontended, half of what its heap does.
std::atomic<bool> locked{false};
SizeClass classes[std::size(kClassBytes)];
std::size_t chunkBytesTaken = 0;
// For each chunk of the 32-bit address space, its blocks' class + 1; 0 where it is none of
// ours. Written before a chunk's first block is handed out, and never again.
unsigned char chunkClass[std::size_t{1} << (32 - kChunkShift)];

void Lock() {
    while (locked.exchange(true, std::memory_order_acquire)) {
        // The holder may have been preempted: let it run.
        while (locked.load(std::memory_order_relaxed)) SwitchToThread();
    }
}

void Unlock() { locked.store(false, std::memory_order_release); }

std::size_t ChunkOf(const void* block) { return reinterpret_cast<std::uintptr_t>(block) >> kChunkShift; }

// A new chunk for `size`; false once the budget is spent or the system has none.
bool NewChunk(unsigned size, SizeClass& sizeClass) {
    if (chunkBytesTaken >= kSmallBlockBudget) return false;
    void* chunk = VirtualAlloc(nullptr, kChunkBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (chunk == nullptr) return false;
    chunkBytesTaken += kChunkBytes;
    if (reinterpret_cast<std::uintptr_t>(chunk) % kChunkBytes != 0) {
        // Not the system's usual alignment: no chunk of it is told from its neighbours.
        VirtualFree(chunk, 0, MEM_RELEASE);
        chunkBytesTaken = kSmallBlockBudget;
        return false;
    }
    chunkClass[ChunkOf(chunk)] = static_cast<unsigned char>(size + 1);
    sizeClass.carved = static_cast<char*>(chunk);
    sizeClass.end = sizeClass.carved + kChunkBytes - kChunkBytes % kClassBytes[size];
    return true;
}

void* TakeSmallBlock(std::size_t bytes) {
    const unsigned size = kClassOfStep[(bytes + 15) / 16];
    SizeClass& sizeClass = classes[size];
    void* block = nullptr;
    Lock();
    if (sizeClass.free != nullptr) {
        block = sizeClass.free;
        sizeClass.free = sizeClass.free->next;
    } else if (sizeClass.carved != sizeClass.end || NewChunk(size, sizeClass)) {
        block = sizeClass.carved;
        sizeClass.carved += kClassBytes[size];
    }
    Unlock();
    return block;
}

}  // namespace

bool IsSmallBlock(const void* block) { return block != nullptr && chunkClass[ChunkOf(block)] != 0; }

}  // namespace tolm::zgxhost

// The array, nothrow and sized forms of the library's own come here through these two.
void* operator new(std::size_t bytes) {
    if (bytes <= tolm::zgxhost::kLargestSmallBlock) {
        if (void* block = tolm::zgxhost::TakeSmallBlock(bytes)) return block;
    }
    for (;;) {
        if (void* block = std::malloc(bytes == 0 ? 1 : bytes)) return block;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void operator delete(void* block) noexcept {
    using namespace tolm::zgxhost;
    if (!IsSmallBlock(block)) return std::free(block);
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    SizeClass& sizeClass = classes[chunkClass[ChunkOf(block)] - 1];
    Lock();
    freed->next = sizeClass.free;
    sizeClass.free = freed;
    Unlock();
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
