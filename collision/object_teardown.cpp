#include "collision/object_teardown.h"

#include <emmintrin.h>

#include <bit>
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

// From this many members on, the search compares eight links a step; below it, the plain
// loop is quicker than setting up the wide one.
constexpr std::uint32_t kWideSearchFromMembers = 8;

// The index of the first member from `from` on that is link, or count when none is.
std::uint32_t FindMemberFrom(MembershipLink* const* members, std::uint32_t from, std::uint32_t count,
                             const MembershipLink* link) {
    while (from < count && members[from] != link) ++from;
    return from;
}

// The index of the first of the count members that is link, or count when none is. Each step
// compares eight links with SSE2 and stops at the step that holds the first match; the last
// few are compared one by one. Nothing past the count is read. Out of line, so the release
// from a small node keeps its plain loop.
[[gnu::noinline]] std::uint32_t FindMemberWide(MembershipLink* const* members, std::uint32_t count,
                                               const MembershipLink* link) {
    static_assert(sizeof(MembershipLink*) == 4, "four links to a 16-byte compare");
    const __m128i wanted = _mm_set1_epi32(static_cast<int>(reinterpret_cast<std::uintptr_t>(link)));
    const auto* lines = reinterpret_cast<const __m128i*>(members);
    std::uint32_t i = 0;
    for (; count - i >= 8; i += 8, lines += 2) {
        const __m128i low = _mm_cmpeq_epi32(_mm_loadu_si128(lines), wanted);
        const __m128i high = _mm_cmpeq_epi32(_mm_loadu_si128(lines + 1), wanted);
        // Two mask bits for each link, in member order.
        const auto found = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi32(low, high)));
        if (found != 0) return i + std::countr_zero(found) / 2;
    }
    return FindMemberFrom(members, i, count, link);
}

// Moves the last entry into the link's place; false when the link is not among the members.
bool RemoveMember(CollisionNode& node, const MembershipLink* link) {
    MembershipLink** const members = node.members;
    if (members == nullptr) return false;
    const std::uint32_t count = node.memberCount;
    const std::uint32_t i = count >= kWideSearchFromMembers ? FindMemberWide(members, count, link)
                                                            : FindMemberFrom(members, 0, count, link);
    if (i == count) return false;
    members[i] = members[count - 1];
    node.memberCount = count - 1;
    return true;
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
