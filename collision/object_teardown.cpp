#include "collision/object_teardown.h"

#include <emmintrin.h>

#include <algorithm>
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

// From this many members on, the search compares sixteen links a step; below it, the plain
// loop is quicker than setting up the wide one.
constexpr std::uint32_t kWideSearchFromMembers = 16;

// The index of the first member from `from` on that is link, or count when none is.
std::uint32_t FindMemberFrom(MembershipLink* const* members, std::uint32_t from, std::uint32_t count,
                             const MembershipLink* link) {
    while (from < count && members[from] != link) ++from;
    return from;
}

// The index of the first of the count members that is link, or count when none is. The few
// links before the first 16-byte boundary go one by one, so that every wide load is aligned;
// then each step compares sixteen links with SSE2 and tests them all at once, and only the step
// that holds a match is searched again for its first; the last few links go one by one again.
// Nothing outside the count is read. Out of line, so the release from a small node keeps its
// plain loop.
[[gnu::noinline]] std::uint32_t FindMemberWide(MembershipLink* const* members, std::uint32_t count,
                                               const MembershipLink* link) {
    static_assert(sizeof(MembershipLink*) == 4, "four links to a 16-byte compare");
    const auto address = reinterpret_cast<std::uintptr_t>(members);
    // An array that is not even 4-aligned never reaches a 16-byte boundary link by link.
    if (address % alignof(MembershipLink*) != 0) return FindMemberFrom(members, 0, count, link);
    const auto headLinks = static_cast<std::uint32_t>((-address & 15) / sizeof(MembershipLink*));
    const std::uint32_t head = FindMemberFrom(members, 0, std::min(headLinks, count), link);
    if (head < headLinks || head == count) return head;

    const __m128i wanted = _mm_set1_epi32(static_cast<int>(reinterpret_cast<std::uintptr_t>(link)));
    const auto* lines = reinterpret_cast<const __m128i*>(members + head);
    const __m128i* const linesEnd = lines + (count - head) / 16 * 4;
    for (; lines != linesEnd; lines += 4) {
        const __m128i any = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(_mm_load_si128(lines), wanted),
                                                      _mm_cmpeq_epi32(_mm_load_si128(lines + 1), wanted)),
                                         _mm_or_si128(_mm_cmpeq_epi32(_mm_load_si128(lines + 2), wanted),
                                                      _mm_cmpeq_epi32(_mm_load_si128(lines + 3), wanted)));
        if (_mm_movemask_epi8(any) != 0) break;
    }
    const auto from = static_cast<std::uint32_t>(reinterpret_cast<MembershipLink* const*>(lines) - members);
    return FindMemberFrom(members, from, count, link);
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
