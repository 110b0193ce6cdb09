#pragma once
// Blocks by their start address, on the recorder's own pages: the block that holds an address
// anywhere inside it, and the blocks that start in a range. The recorder keeps the host's
// blocks here, so that a pointer into the middle of one is that block's at an offset, however
// far from its start.
#include <cstdint>

namespace tolm::trace {

struct IndexedBlock {
    std::uint32_t base;
    std::uint32_t bytes;
    std::uint32_t ordinal;
};

// A treap by base address. Each node also keeps the furthest end in its subtree, so that the
// block holding an address is found in a few steps even where blocks nest or lie far apart.
class HostBlockIndex {
public:
    HostBlockIndex() = default;
    HostBlockIndex(const HostBlockIndex&) = delete;
    HostBlockIndex& operator=(const HostBlockIndex&) = delete;
    ~HostBlockIndex();

    // Puts the block in, in place of any block at the same base; false without memory.
    bool Insert(const IndexedBlock& block);
    void Erase(std::uint32_t base);
    // The block that holds the address with the highest base (the innermost where blocks
    // nest), or null.
    const IndexedBlock* Holding(std::uint32_t address) const;
    // The block with the lowest base at or after `from`, or null.
    const IndexedBlock* FirstFrom(std::uint32_t from) const;

private:
    struct Node {
        IndexedBlock block;
        std::uint64_t end;       // base + bytes, past the 32-bit range at the top of memory
        std::uint64_t reachEnd;  // the furthest end in the subtree
        std::uint32_t priority;
        std::uint32_t left;  // 0: none
        std::uint32_t right;
    };
    struct Halves {
        std::uint32_t below;
        std::uint32_t rest;
    };

    Halves Split(std::uint32_t tree, std::uint32_t base);
    std::uint32_t Merge(std::uint32_t below, std::uint32_t above);
    void Update(std::uint32_t node);
    const Node* HoldingIn(std::uint32_t tree, std::uint32_t address) const;
    std::uint32_t NewNode(const IndexedBlock& block);
    void FreeNode(std::uint32_t node);
    // Takes out the node at `base`, if any, and returns the tree without it.
    std::uint32_t Without(std::uint32_t tree, std::uint32_t base);

    Node* nodes_ = nullptr;  // nodes_[0] is unused: index 0 means none
    std::uint32_t capacity_ = 0;
    std::uint32_t used_ = 1;
    std::uint32_t freeList_ = 0;  // freed nodes, linked through `left`
    std::uint32_t root_ = 0;
    std::uint32_t seed_ = 2463534242u;
};

}  // namespace tolm::trace
