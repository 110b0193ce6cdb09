#pragma once
// Collision data made the way the host makes it: every record on the process heap, not
// cleared, so a byte the module must not rely on holds a filler.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "collision/scene_object.h"
#include "host/collision_records.h"
#include "platform/platform.h"

namespace tolm::test {

inline constexpr unsigned char kHostFiller = 0xA5;
inline constexpr std::size_t kNodeBufferBytes = 24;

template <typename Record>
Record* HostAllocate(std::size_t bytes = sizeof(Record)) {
    void* block = HeapAlloc(GetProcessHeap(), 0, bytes);
    if (block != nullptr) std::memset(block, kHostFiller, bytes);
    return static_cast<Record*>(block);
}

inline void HostFree(void* block) {
    if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}

// Entries are appended, so the list keeps the order given.
inline std::vector<AuxEntry*> HangAuxEntries(ZGX_obj& object, std::size_t count) {
    std::vector<AuxEntry*> entries;
    AuxEntry** tail = &object.auxEntries;
    for (std::size_t i = 0; i < count; ++i) {
        AuxEntry* entry = HostAllocate<AuxEntry>();
        entry->next = nullptr;
        *tail = entry;
        tail = &entry->next;
        entries.push_back(entry);
    }
    return entries;
}

inline std::vector<SpoItemEntry*> HangSpoItems(ZGX_obj& object, const std::vector<void*>& items) {
    std::vector<SpoItemEntry*> entries;
    SpoItemEntry** tail = &object.spoItems;
    for (void* item : items) {
        SpoItemEntry* entry = HostAllocate<SpoItemEntry>();
        entry->item = item;
        entry->next = nullptr;
        *tail = entry;
        tail = &entry->next;
        entries.push_back(entry);
    }
    return entries;
}

// A node with room for `capacity` members and none yet; joins its parent's members if it
// has one.
inline CollisionNode* MakeNode(CollisionNode* parent, std::uint32_t refs, std::uint32_t capacity = 8,
                               bool withBuffers = true) {
    auto* node = HostAllocate<CollisionNode>();
    node->parent = parent;
    node->memberCount = 0;
    node->members = capacity == 0 ? nullptr : HostAllocate<MembershipLink*>(capacity * sizeof(MembershipLink*));
    node->bufferA = withBuffers ? HostAllocate<std::uint8_t>(kNodeBufferBytes) : nullptr;
    node->bufferB = withBuffers ? HostAllocate<std::uint8_t>(kNodeBufferBytes) : nullptr;
    node->refs = refs;
    if (parent != nullptr) parent->members[parent->memberCount++] = &node->link;
    return node;
}

inline void AddMember(CollisionNode& node, MembershipLink* link) { node.members[node.memberCount++] = link; }

inline std::vector<MembershipLink*> Members(const CollisionNode& node) {
    return {node.members, node.members + node.memberCount};
}

// The node's own blocks, in the order the teardown gives them back.
inline std::vector<void*> NodeBlocks(CollisionNode* node) {
    std::vector<void*> blocks;
    for (void* block : {static_cast<void*>(node->members), node->bufferB, node->bufferA}) {
        if (block != nullptr) blocks.push_back(block);
    }
    blocks.push_back(node);
    return blocks;
}

// Hangs a record on the object; when a node is given the record joins its members.
inline CollisionRecord* HangRecord(ZGX_obj& object, CollisionNode* node,
                                   CollisionDesignTemplate* designTemplate = nullptr) {
    auto* record = HostAllocate<CollisionRecord>();
    record->designTemplate = designTemplate;
    record->node = node;
    if (node != nullptr) AddMember(*node, &record->link);
    object.collisionRecord = record;
    return record;
}

}  // namespace tolm::test
