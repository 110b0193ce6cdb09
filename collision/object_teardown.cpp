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
#include "trace/module_words.h"
#include "trace/recording.h"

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

// The members that the search compared, up to the one found, and the last, which moves into
// its place.
void RecordMembersRead(MembershipLink* const* members, std::uint32_t count, std::uint32_t found) {
    const std::uint32_t bytes = count * sizeof *members;
    trace::RecordPointersRead(members, bytes, 0, found == count ? count : found + 1);
    if (found + 1 < count) trace::RecordPointersRead(members, bytes, bytes - sizeof *members, 1);
}

// Moves the last entry into the link's place; false when the link is not among the members.
bool RemoveMember(CollisionNode& node, const MembershipLink* link) {
    trace::RecordRead(&node, sizeof node, offsetof(CollisionNode, members), 4, {0});
    MembershipLink** const members = node.members;
    if (members == nullptr) return false;
    trace::RecordRead(&node, sizeof node, offsetof(CollisionNode, memberCount), 4);
    const std::uint32_t count = node.memberCount;
    const std::uint32_t i = count >= kWideSearchFromMembers ? FindMemberWide(members, count, link)
                                                            : FindMemberFrom(members, 0, count, link);
    RecordMembersRead(members, count, i);
    if (i == count) return false;
    members[i] = members[count - 1];
    node.memberCount = count - 1;
    return true;
}

// Frees a host block of the collision data.
void FreeHostBlock(void* block) {
    if (block != nullptr) trace::RecordFreed(recording::Heap::Process, block);
    FreeToProcessHeap(block);
}

// Lowers the node's references; true when that was its last.
bool LosesLastReference(CollisionNode& node) {
    trace::RecordRead(&node, sizeof node, offsetof(CollisionNode, refs), 4);
    return --node.refs == 0;
}

}  // namespace

void ReleaseObject(ZGX_obj* object) {
    // The object's words as the host left them: the block words unless they hold what the
    // build put there, and always the host's two lists and its record, which the module never
    // writes (that a new object's words start cleared is no promise to the host).
    const std::uint32_t blockWordsAt = kObjectWordsAt + offsetof(ObjectWords, vertexBlock);
    trace::RecordHostWordsRead(object, sizeof *object, blockWordsAt, 2, {0, 4});
    trace::RecordRead(object, sizeof *object, kObjectWordsAt + offsetof(ObjectWords, auxEntries), 12, {0, 4, 8});
    if (object->vertexBlock != nullptr) GiveBackVertexBlock(object->vertexBlock, object);
    if (object->secondVertexBlock != nullptr) GiveBackVertexBlock(object->secondVertexBlock, object);

    while (AuxEntry* entry = object->auxEntries) {
        trace::RecordRead(entry, sizeof *entry, offsetof(AuxEntry, next), 4, {0});
        object->auxEntries = entry->next;
        FreeHostBlock(entry);
    }
    // The host's store hears of each item with the entry already off the list but not yet
    // freed, and while the record is still attached; without a record it hears nothing.
    while (SpoItemEntry* entry = object->spoItems) {
        trace::RecordRead(entry, sizeof *entry, offsetof(SpoItemEntry, next), 4, {0});
        object->spoItems = entry->next;
        if (object->collisionRecord != nullptr) {
            trace::RecordRead(entry, sizeof *entry, offsetof(SpoItemEntry, item), 4, {0});
            trace::RecordHostCall(recording::HostFunction::RemoveSpoItem, entry->item, object, nullptr);
            COM_SPO_RemoveItem(entry->item, object);
        }
        FreeHostBlock(entry);
    }

    if (CollisionRecord* record = object->collisionRecord) {
        trace::RecordRead(record, sizeof *record, offsetof(CollisionRecord, designTemplate), 4, {0});
        if (record->designTemplate != nullptr) {
            trace::RecordHostCall(recording::HostFunction::FreeDesignTemplate, record->designTemplate, nullptr,
                                  nullptr);
            COM_SPO_FreeCollisionDesignTemplate(record->designTemplate);
        }
        trace::RecordRead(record, sizeof *record, offsetof(CollisionRecord, node), 4, {0});
        if (record->node != nullptr) ReleaseCollisionNode(record->node, &record->link);
        FreeHostBlock(record);
    }
    trace::NoteObjectReleased(object);
    trace::ForgetModuleWords(reinterpret_cast<const std::uint8_t*>(object) + blockWordsAt, 2);
    trace::RecordFreed(recording::Heap::Module, object);
    platform::FreeModuleMemory(object);
}

void ReleaseCollisionNode(CollisionNode* node, MembershipLink* link) {
    // Up the chain, without recursion: a host's hierarchy may be any depth. Each node that
    // loses its last reference gives up its own membership in its parent in turn. Lowering
    // refs for a member that is not there could free a node that others still use, so the
    // climb stops there. An emptied node's parent word is turned to name the emptied node
    // below it, so the way back down needs no memory; nothing reads it again before the free.
    CollisionNode* emptied = nullptr;  // the highest emptied node so far
    while (node != nullptr && RemoveMember(*node, link) && LosesLastReference(*node)) {
        trace::RecordRead(node, sizeof *node, offsetof(CollisionNode, parent), 4, {0});
        CollisionNode* const parent = node->parent;
        node->parent = emptied;
        emptied = node;
        link = &node->link;
        node = parent;
    }
    // Down the chain: the highest emptied ancestor is freed first, then each node below it.
    while (emptied != nullptr) {
        CollisionNode* const below = emptied->parent;
        trace::RecordRead(emptied, sizeof *emptied, offsetof(CollisionNode, bufferB), 4, {0});
        trace::RecordRead(emptied, sizeof *emptied, offsetof(CollisionNode, bufferA), 4, {0});
        FreeHostBlock(emptied->members);
        FreeHostBlock(emptied->bufferB);
        FreeHostBlock(emptied->bufferA);
        FreeHostBlock(emptied);
        emptied = below;
    }
}

}  // namespace tolm
