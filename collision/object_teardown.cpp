#include "collision/object_teardown.h"

#include <cstdint>

#include "collision/live_driver.h"
#include "collision/scene_object.h"
#include "collision/vertex_block.h"
#include "host/collision_records.h"
#include "host/driver_interface.h"
#include "host/host_library.h"
#include "platform/module_memory.h"
#include "platform/process_heap.h"
#include "trace/live_records.h"

namespace tolm {
namespace {

void GiveBackVertexBlock(VertexBlock* block, ZGX_obj* owner) {
    // Once the host has deleted the driver, the same release runs without it.
    if (theDriver == nullptr) {
        ReleaseVertexBlock(block);
        return;
    }
    // Through the table, as the host would call it.
    theDriver->ReleaseVertexBlock(block, owner);
}

// Moves the last entry into the link's place; false when the link is not among the members.
bool RemoveMember(CollisionNode& node, const MembershipLink* link) {
    if (node.members == nullptr) return false;
    for (std::uint32_t i = 0; i < node.memberCount; ++i) {
        if (node.members[i] == link) {
            node.members[i] = node.members[node.memberCount - 1];
            --node.memberCount;
            return true;
        }
    }
    return false;
}

}  // namespace

void ReleaseObject(ZGX_obj* object) {
    if (object->vertexBlock != nullptr) GiveBackVertexBlock(object->vertexBlock, object);
    if (object->secondVertexBlock != nullptr) GiveBackVertexBlock(object->secondVertexBlock, object);

    while (AuxEntry* entry = object->auxEntries) {
        object->auxEntries = entry->next;
        FreeToProcessHeap(entry);
    }
    // The host's store hears of each item with the entry already off the list but not yet
    // freed, and while the record is still attached; without a record it hears nothing.
    while (SpoItemEntry* entry = object->spoItems) {
        object->spoItems = entry->next;
        if (object->collisionRecord != nullptr) COM_SPO_RemoveItem(entry->item, object);
        FreeToProcessHeap(entry);
    }

    if (CollisionRecord* record = object->collisionRecord) {
        if (record->designTemplate != nullptr) COM_SPO_FreeCollisionDesignTemplate(record->designTemplate);
        if (record->node != nullptr) ReleaseCollisionNode(record->node, &record->link);
        FreeToProcessHeap(record);
    }
    trace::NoteObjectReleased(object);
    platform::FreeModuleMemory(object);
}

void ReleaseCollisionNode(CollisionNode* node, MembershipLink* link) {
    // Up the chain, without recursion: a host's hierarchy may be any depth. Each node that
    // loses its last reference gives up its own membership in its parent in turn. Lowering
    // refs for a member that is not there could free a node that others still use, so the
    // climb stops there. An emptied node's parent word is turned to name the emptied node
    // below it, so the way back down needs no memory; nothing reads it again before the free.
    CollisionNode* emptied = nullptr;  // the highest emptied node so far
    while (node != nullptr && RemoveMember(*node, link) && --node->refs == 0) {
        CollisionNode* const parent = node->parent;
        node->parent = emptied;
        emptied = node;
        link = &node->link;
        node = parent;
    }
    // Down the chain: the highest emptied ancestor is freed first, then each node below it.
    while (emptied != nullptr) {
        CollisionNode* const below = emptied->parent;
        FreeToProcessHeap(emptied->members);
        FreeToProcessHeap(emptied->bufferB);
        FreeToProcessHeap(emptied->bufferA);
        FreeToProcessHeap(emptied);
        emptied = below;
    }
}

}  // namespace tolm
