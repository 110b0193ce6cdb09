#include "tools/zgxhost/mesh/sweep_status.h"

#include <algorithm>
#include <vector>

namespace tolm::zgxhost {

void SweepStatus::Clear(std::uint32_t edgeCount) {
    leaves_.clear();
    inners_.clear();
    freeLeaves_.clear();
    freeInners_.clear();
    leafOf_.assign(edgeCount, kNone);
    root_ = NewLeaf();
    height_ = 0;
    size_ = 0;
}

namespace {

// A node of `pool`: one that a join gave back, else a new one at its end.
template <typename Node>
std::uint32_t TakeNode(std::vector<Node>& pool, std::vector<std::uint32_t>& givenBack) {
    if (givenBack.empty()) {
        pool.emplace_back();
        return static_cast<std::uint32_t>(pool.size() - 1);
    }
    const std::uint32_t node = givenBack.back();
    givenBack.pop_back();
    return node;
}

}  // namespace

std::uint32_t SweepStatus::NewLeaf() {
    const std::uint32_t leaf = TakeNode(leaves_, freeLeaves_);
    Leaf& l = leaves_[leaf];
    l.count = 0;
    l.parent = l.previous = l.next = kNone;
    return leaf;
}

std::uint32_t SweepStatus::NewInner(std::uint32_t level) {
    const std::uint32_t node = TakeNode(inners_, freeInners_);
    Inner& n = inners_[node];
    n.count = 0;
    n.parent = kNone;
    n.level = level;
    return node;
}

std::uint32_t SweepStatus::ParentOf(std::uint32_t node, std::uint32_t level) const {
    return level == 0 ? leaves_[node].parent : inners_[node].parent;
}

void SweepStatus::SetParent(std::uint32_t node, std::uint32_t level, std::uint32_t parent) {
    (level == 0 ? leaves_[node].parent : inners_[node].parent) = parent;
}

std::uint32_t SweepStatus::IndexIn(std::uint32_t parent, std::uint32_t child) const {
    const Inner& p = inners_[parent];
    return static_cast<std::uint32_t>(std::find(p.children, p.children + p.count, child) - p.children);
}

// Down the inner nodes to the last child whose first edge lies west of the target, then to the
// first edge in the leaf that does not.
template <typename Target>
SweepStatus::Place SweepStatus::Find(const Target& target) const {
    const EdgeOrder west;
    std::uint32_t node = root_;
    for (std::uint32_t level = height_; level > 0; --level) {
        const Inner& n = inners_[node];
        // All of the node's lines at once, rather than one at each step of the search.
        for (std::size_t line = 0; line < sizeof(Inner); line += 64) {
            __builtin_prefetch(reinterpret_cast<const char*>(&n) + line);
        }
        std::uint32_t low = 1, high = n.count;
        while (low < high) {
            const std::uint32_t middle = (low + high) / 2;
            if (west(n.firsts[middle], target)) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        node = n.children[low - 1];
    }
    const Leaf& leaf = leaves_[node];
    std::uint32_t low = 0, high = leaf.count;
    while (low < high) {
        const std::uint32_t middle = (low + high) / 2;
        if (west(leaf.edges[middle], target)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return {node, low};
}

SweepStatus::Place SweepStatus::FirstNotWestOf(EdgeOrder::Point point) const { return Find(point); }

SweepStatus::Place SweepStatus::PlaceOf(std::uint32_t edge) const {
    const std::uint32_t leaf = leafOf_[edge];
    const Leaf& l = leaves_[leaf];
    std::uint32_t index = 0;
    while (l.edges[index].upper != edge) ++index;
    return {leaf, index};
}

// Leaves other than the root hold at least one edge, so a neighbouring leaf has one to give.
const SweptEdge* SweepStatus::Before(Place place) const {
    const Leaf& l = leaves_[place.leaf];
    if (place.index > 0) return &l.edges[place.index - 1];
    if (l.previous == kNone) return nullptr;
    const Leaf& previous = leaves_[l.previous];
    return &previous.edges[previous.count - 1];
}

SweptEdge* SweepStatus::Before(Place place) {
    return const_cast<SweptEdge*>(static_cast<const SweepStatus*>(this)->Before(place));
}

SweptEdge* SweepStatus::Holding(std::uint32_t edge) {
    if (!Holds(edge)) return nullptr;
    const Place place = PlaceOf(edge);
    return &leaves_[place.leaf].edges[place.index];
}

const SweptEdge* SweepStatus::At(Place place) const {
    const Leaf& l = leaves_[place.leaf];
    if (place.index < l.count) return &l.edges[place.index];
    return l.next == kNone ? nullptr : &leaves_[l.next].edges[0];
}

bool SweepStatus::Fits(const SweptEdge& edge, const SweptEdge* before, const SweptEdge* after) const {
    const EdgeOrder order;
    return (before == nullptr || order(*before, edge)) && (after == nullptr || order(edge, *after));
}

void SweepStatus::Insert(const SweptEdge& edge, Place hint) {
    if (Fits(edge, Before(hint), At(hint))) {
        InsertAt(hint, edge);
    } else {
        Insert(edge);
    }
}

void SweepStatus::Insert(const SweptEdge& edge) {
    if (Holds(edge.upper)) return;
    InsertAt(Find(edge), edge);
}

void SweepStatus::Replace(std::uint32_t old, const SweptEdge& edge) {
    const Place place = PlaceOf(old);
    if (!Fits(edge, Before(place), At({place.leaf, place.index + 1}))) {
        Erase(old);
        Insert(edge);
        return;
    }
    leaves_[place.leaf].edges[place.index] = edge;
    leafOf_[old] = kNone;
    leafOf_[edge.upper] = place.leaf;
    if (place.index == 0) NewFirst(place.leaf, 0, edge);
}

void SweepStatus::InsertAt(Place place, const SweptEdge& edge) {
    std::uint32_t leaf = place.leaf, index = place.index;
    if (leaves_[leaf].count == kLeafEdges) {
        const std::uint32_t right = SplitLeaf(leaf);
        const std::uint32_t kept = leaves_[leaf].count;
        if (index > kept) {
            leaf = right;
            index -= kept;
        }
    }
    Leaf& l = leaves_[leaf];
    std::copy_backward(l.edges + index, l.edges + l.count, l.edges + l.count + 1);
    l.edges[index] = edge;
    ++l.count;
    leafOf_[edge.upper] = leaf;
    ++size_;
    if (index == 0) NewFirst(leaf, 0, edge);
}

void SweepStatus::Erase(std::uint32_t edge) {
    const Place place = PlaceOf(edge);
    Leaf& l = leaves_[place.leaf];
    std::copy(l.edges + place.index + 1, l.edges + l.count, l.edges + place.index);
    --l.count;
    leafOf_[edge] = kNone;
    --size_;
    if (l.count == 0) {
        RemoveLeaf(place.leaf);
        return;
    }
    if (place.index == 0) NewFirst(place.leaf, 0, l.edges[0]);
    if (l.count <= kLeafEdges / 2) JoinNeighbour(place.leaf);
}

// A leaf that edges have left joins a neighbour that has room for its edges, so that the blocks
// stay full enough to keep the status small: edges leave the sweep's status in random order.
void SweepStatus::JoinNeighbour(std::uint32_t leaf) {
    Leaf& l = leaves_[leaf];
    if (l.previous != kNone && leaves_[l.previous].count + l.count <= kLeafEdges) {
        Leaf& previous = leaves_[l.previous];
        std::copy(l.edges, l.edges + l.count, previous.edges + previous.count);
        for (std::uint32_t i = 0; i < l.count; ++i) leafOf_[l.edges[i].upper] = l.previous;
        previous.count += l.count;
    } else if (l.next != kNone && leaves_[l.next].count + l.count <= kLeafEdges) {
        Leaf& next = leaves_[l.next];
        std::copy_backward(next.edges, next.edges + next.count, next.edges + next.count + l.count);
        std::copy(l.edges, l.edges + l.count, next.edges);
        for (std::uint32_t i = 0; i < l.count; ++i) leafOf_[l.edges[i].upper] = l.next;
        next.count += l.count;
        NewFirst(l.next, 0, next.edges[0]);
    } else {
        return;
    }
    l.count = 0;
    RemoveLeaf(leaf);
}

// The upper half of a full leaf moves to a new leaf after it. Returns the new leaf.
std::uint32_t SweepStatus::SplitLeaf(std::uint32_t leaf) {
    const std::uint32_t right = NewLeaf();
    Leaf &l = leaves_[leaf], &r = leaves_[right];
    const std::uint32_t kept = l.count / 2;
    r.count = l.count - kept;
    std::copy(l.edges + kept, l.edges + l.count, r.edges);
    l.count = kept;
    for (std::uint32_t i = 0; i < r.count; ++i) leafOf_[r.edges[i].upper] = right;
    r.previous = leaf;
    r.next = l.next;
    if (l.next != kNone) leaves_[l.next].previous = right;
    l.next = right;
    AddChild(leaf, right, r.edges[0], 0);
    return right;
}

// The upper half of a full inner node's children moves to a new node after it. Returns the new node.
std::uint32_t SweepStatus::SplitInner(std::uint32_t node) {
    const std::uint32_t level = inners_[node].level;
    const std::uint32_t right = NewInner(level);
    Inner &n = inners_[node], &r = inners_[right];
    const std::uint32_t kept = n.count / 2;
    r.count = n.count - kept;
    std::copy(n.children + kept, n.children + n.count, r.children);
    std::copy(n.firsts + kept, n.firsts + n.count, r.firsts);
    n.count = kept;
    for (std::uint32_t i = 0; i < r.count; ++i) SetParent(r.children[i], level - 1, right);
    AddChild(node, right, r.firsts[0], level);
    return right;
}

// Puts `child`, whose first edge is `first`, just after `left`, both nodes of `level`, in their
// parent; a new root above them when `left` is the root.
void SweepStatus::AddChild(std::uint32_t left, std::uint32_t child, SweptEdge first, std::uint32_t level) {
    std::uint32_t parent = ParentOf(left, level);
    if (parent == kNone) {
        const SweptEdge leftFirst = level == 0 ? leaves_[left].edges[0] : inners_[left].firsts[0];
        parent = NewInner(level + 1);
        Inner& p = inners_[parent];
        p.count = 2;
        p.children[0] = left;
        p.children[1] = child;
        p.firsts[0] = leftFirst;
        p.firsts[1] = first;
        SetParent(left, level, parent);
        SetParent(child, level, parent);
        root_ = parent;
        height_ = level + 1;
        return;
    }
    std::uint32_t index = IndexIn(parent, left) + 1;
    if (inners_[parent].count == kChildren) {
        const std::uint32_t right = SplitInner(parent);
        const std::uint32_t kept = inners_[parent].count;
        if (index > kept) {
            parent = right;
            index -= kept;
        }
    }
    Inner& p = inners_[parent];
    std::copy_backward(p.children + index, p.children + p.count, p.children + p.count + 1);
    std::copy_backward(p.firsts + index, p.firsts + p.count, p.firsts + p.count + 1);
    p.children[index] = child;
    p.firsts[index] = first;
    ++p.count;
    SetParent(child, level, parent);
}

// The node's first edge is now `first`: so is that of every ancestor of which it is the first.
void SweepStatus::NewFirst(std::uint32_t node, std::uint32_t level, const SweptEdge& first) {
    for (std::uint32_t parent = ParentOf(node, level); parent != kNone; parent = inners_[node].parent) {
        const std::uint32_t index = IndexIn(parent, node);
        inners_[parent].firsts[index] = first;
        if (index > 0) return;
        node = parent;
    }
}

// An inner node that children have left gives them to a neighbour under the same parent that
// has room, as a leaf does its edges; it is then empty. Returns whether it could.
bool SweepStatus::JoinInner(std::uint32_t node) {
    Inner& n = inners_[node];
    if (n.parent == kNone) return false;
    const Inner& p = inners_[n.parent];
    const std::uint32_t index = IndexIn(n.parent, node);
    if (index > 0 && inners_[p.children[index - 1]].count + n.count <= kChildren) {
        const std::uint32_t left = p.children[index - 1];
        Inner& l = inners_[left];
        std::copy(n.children, n.children + n.count, l.children + l.count);
        std::copy(n.firsts, n.firsts + n.count, l.firsts + l.count);
        l.count += n.count;
        for (std::uint32_t i = 0; i < n.count; ++i) SetParent(n.children[i], n.level - 1, left);
    } else if (index + 1 < p.count && inners_[p.children[index + 1]].count + n.count <= kChildren) {
        const std::uint32_t right = p.children[index + 1];
        Inner& r = inners_[right];
        std::copy_backward(r.children, r.children + r.count, r.children + r.count + n.count);
        std::copy_backward(r.firsts, r.firsts + r.count, r.firsts + r.count + n.count);
        std::copy(n.children, n.children + n.count, r.children);
        std::copy(n.firsts, n.firsts + n.count, r.firsts);
        r.count += n.count;
        for (std::uint32_t i = 0; i < n.count; ++i) SetParent(n.children[i], n.level - 1, right);
        NewFirst(right, n.level, r.firsts[0]);
    } else {
        return false;
    }
    n.count = 0;
    return true;
}

// An empty leaf leaves the tree, with every ancestor that it or a join leaves empty; the root,
// which keeps at least two children, then gives way to its child while it has only one.
void SweepStatus::RemoveLeaf(std::uint32_t leaf) {
    Leaf& l = leaves_[leaf];
    if (l.parent == kNone) return;  // the root: an empty status keeps it
    if (l.previous != kNone) leaves_[l.previous].next = l.next;
    if (l.next != kNone) leaves_[l.next].previous = l.previous;
    freeLeaves_.push_back(leaf);
    std::uint32_t node = leaf, level = 0, parent = l.parent;
    for (;;) {
        Inner& p = inners_[parent];
        const std::uint32_t index = IndexIn(parent, node);
        std::copy(p.children + index + 1, p.children + p.count, p.children + index);
        std::copy(p.firsts + index + 1, p.firsts + p.count, p.firsts + index);
        --p.count;
        if (p.count > 0) {
            if (index == 0) NewFirst(parent, level + 1, p.firsts[0]);
            if (p.count > kChildren / 4 || !JoinInner(parent)) break;
        }
        freeInners_.push_back(parent);
        node = parent;
        parent = p.parent;
        ++level;
    }
    while (height_ > 0 && inners_[root_].count == 1) {
        freeInners_.push_back(root_);
        root_ = inners_[root_].children[0];
        --height_;
        SetParent(root_, height_, kNone);
    }
}

}  // namespace tolm::zgxhost
