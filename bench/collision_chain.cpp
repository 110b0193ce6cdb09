/*
 * Builds scene objects with linked collision records by hand, wiring the pointers in both
 * directions between each member and the node that holds it.
 */
#include "bench/collision_chain.h"

#include <cstring>

#include "collision/scene_object.h"
#include "platform/platform.h"

namespace tolm::bench {
namespace {

// HeapAlloc without flags leaves the bytes undefined, so they are zeroed here: every pointer and
// count that a caller does not set is then null or 0. No constructor runs.
template <typename Record>
Record* NewHeapRecord(std::size_t bytes = sizeof(Record)) {
    void* block = HeapAlloc(GetProcessHeap(), 0, bytes);
    std::memset(block, 0, bytes);
    return static_cast<Record*>(block);
}

}  // namespace

ZGX_obj* ObjectWithRecordIn(CollisionNode* node) {
    ZGX_obj* object = CreateObject();
    auto* record = NewHeapRecord<CollisionRecord>();
    record->node = node;
    object->collisionRecord = record;
    return object;
}

CollisionChain MakeCollisionChain(std::uint32_t nodes) {
    CollisionChain chain{CreateObject(), {}};
    chain.heapBlocks.reserve(2 + 4 * std::size_t{nodes});
    auto* record = NewHeapRecord<CollisionRecord>();
    chain.object->collisionRecord = record;
    chain.heapBlocks.push_back(record);

    // These two carry the links up the chain. With two nodes, the first lists the record's link
    // and the second lists the first's link; the second's parent stays null, which ends the chain.
    MembershipLink* member = &record->link;
    CollisionNode** parentOfBelow = &record->node;
    for (std::uint32_t i = 0; i < nodes; ++i) {
        auto* node = NewHeapRecord<CollisionNode>();
        node->memberCount = 1;
        node->members = NewHeapRecord<MembershipLink*>();
        node->members[0] = member;
        node->refs = 1;
        node->bufferA = NewHeapRecord<std::uint8_t>(64);
        node->bufferB = NewHeapRecord<std::uint8_t>(64);
        *parentOfBelow = node;
        parentOfBelow = &node->parent;
        member = &node->link;
        chain.heapBlocks.insert(chain.heapBlocks.end(), {node, node->members, node->bufferA, node->bufferB});
    }
    return chain;
}

}  // namespace tolm::bench
