/*
 * Edits the treap by cutting it at an address and joining the pieces: Insert and Erase both go
 * through Without, which uses Split and Merge. Links are indices into one mapped array, so growth
 * can move the nodes without mending them, but a pointer from Holding or FirstFrom is good only
 * until the index next changes. Split and Merge call Update as they return, children first, so
 * reachEnd is right before the parent reads it.
 */
#include "trace/host_block_index.h"

#include <algorithm>
#include <cstring>

#include "platform/recording_io.h"

namespace tolm::trace {

HostBlockIndex::~HostBlockIndex() {
    if (nodes_ != nullptr) platform::UnmapPages(nodes_, capacity_ * sizeof(Node));
}

bool HostBlockIndex::Insert(const IndexedBlock& block) {
    // The node is made before the tree is touched, so a failed allocation leaves any block already
    // at this base in place.
    const std::uint32_t node = NewNode(block);
    if (node == 0) return false;
    const Halves halves = Split(Without(root_, block.base), block.base);
    root_ = Merge(Merge(halves.below, node), halves.rest);
    return true;
}

void HostBlockIndex::Erase(std::uint32_t base) { root_ = Without(root_, base); }

const IndexedBlock* HostBlockIndex::Holding(std::uint32_t address) const {
    const Node* holding = HoldingIn(root_, address);
    return holding == nullptr ? nullptr : &holding->block;
}

const IndexedBlock* HostBlockIndex::FirstFrom(std::uint32_t from) const {
    const Node* first = nullptr;
    for (std::uint32_t at = root_; at != 0;) {
        const Node& node = nodes_[at];
        if (node.block.base >= from) {
            // A candidate, but a lower base may still qualify to its left: asked for 15, a root of
            // 30 gives way to 20 below it.
            first = &node;
            at = node.left;
        } else {
            at = node.right;
        }
    }
    return first == nullptr ? nullptr : &first->block;
}

// The subtree's nodes below `base`, and the rest.
HostBlockIndex::Halves HostBlockIndex::Split(std::uint32_t tree, std::uint32_t base) {
    if (tree == 0) return {0, 0};
    Node& node = nodes_[tree];
    if (node.block.base < base) {
        const Halves right = Split(node.right, base);
        node.right = right.below;
        Update(tree);
        return {tree, right.rest};
    }
    const Halves left = Split(node.left, base);
    node.left = left.rest;
    Update(tree);
    return {left.below, tree};
}

// Each base in `below` must be lower than each base in `above`; nothing here checks it. The higher
// priority becomes the root.
std::uint32_t HostBlockIndex::Merge(std::uint32_t below, std::uint32_t above) {
    if (below == 0) return above;
    if (above == 0) return below;
    if (nodes_[below].priority > nodes_[above].priority) {
        nodes_[below].right = Merge(nodes_[below].right, above);
        Update(below);
        return below;
    }
    nodes_[above].left = Merge(below, nodes_[above].left);
    Update(above);
    return above;
}

void HostBlockIndex::Update(std::uint32_t at) {
    Node& node = nodes_[at];
    node.reachEnd = node.end;
    if (node.left != 0) node.reachEnd = std::max(node.reachEnd, nodes_[node.left].reachEnd);
    if (node.right != 0) node.reachEnd = std::max(node.reachEnd, nodes_[node.right].reachEnd);
}

// A subtree that reaches no further than the address holds nothing for it; among the rest,
// blocks with higher bases are tried first.
const HostBlockIndex::Node* HostBlockIndex::HoldingIn(std::uint32_t tree, std::uint32_t address) const {
    if (tree == 0 || nodes_[tree].reachEnd <= address) return nullptr;
    const Node& node = nodes_[tree];
    if (node.block.base > address) return HoldingIn(node.left, address);
    // The right side goes first because its bases are higher: with blocks 100 to 200 and 140 to
    // 150, address 145 gives the inner one and 180 the outer.
    if (const Node* higher = HoldingIn(node.right, address)) return higher;
    if (node.end > address) return &node;
    return HoldingIn(node.left, address);
}

std::uint32_t HostBlockIndex::Without(std::uint32_t tree, std::uint32_t base) {
    // Bases are unique, so the two cuts leave at most one node between them: taking 20 from 10,
    // 20, 30 gives 10 below, 20 found and 30 above.
    const Halves low = Split(tree, base);
    const Halves high = Split(low.rest, base + 1);
    // Split on base + 1 wraps at the top address: there the whole rest is the one node.
    const std::uint32_t found = base == UINT32_MAX ? low.rest : high.below;
    const std::uint32_t above = base == UINT32_MAX ? 0 : high.rest;
    if (found != 0) FreeNode(found);
    return Merge(low.below, above);
}

std::uint32_t HostBlockIndex::NewNode(const IndexedBlock& block) {
    std::uint32_t at = freeList_;
    if (at != 0) {
        freeList_ = nodes_[at].left;
    } else {
        if (used_ >= capacity_) {
            const std::uint32_t capacity = capacity_ == 0 ? 4096 : capacity_ * 2;
            auto* nodes = static_cast<Node*>(platform::MapPages(capacity * sizeof(Node)));
            if (nodes == nullptr) return 0;
            if (nodes_ != nullptr) {
                std::memcpy(nodes, nodes_, capacity_ * sizeof(Node));
                platform::UnmapPages(nodes_, capacity_ * sizeof(Node));
            }
            nodes_ = nodes;
            capacity_ = capacity;
        }
        at = used_++;
    }
    // xorshift: priorities need only be spread, not secret.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    // Summed in 64 bits, so that 0x1000 bytes at 0xFFFFF000 end at 0x100000000 rather than at 0.
    const std::uint64_t end = std::uint64_t{block.base} + block.bytes;
    nodes_[at] = {block, end, end, seed_, 0, 0};
    return at;
}

void HostBlockIndex::FreeNode(std::uint32_t at) {
    // The node must be out of the tree by now, since its left link is overwritten.
    nodes_[at].left = freeList_;
    freeList_ = at;
}

}  // namespace tolm::trace
