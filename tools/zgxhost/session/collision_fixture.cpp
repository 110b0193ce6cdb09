/*
 * Builds a set of linked collision records on an object and returns what their release should
 * show: the host calls in order and the number of blocks hung. The blocks come zeroed from the
 * process heap through one counting allocator, and nothing here frees them, as that is the work of
 * the object's release. The expected calls are compared by address, so they name the same items
 * and template that the records point to.
 */
#include "tools/zgxhost/session/collision_fixture.h"

#include <cstring>

#include "host/collision_records.h"
#include "host/zgx_obj.h"
#include "tools/zgxhost/session/host_heap.h"

namespace tolm::zgxhost {
namespace {

// Stand-ins for things of the host's SPO store: only their addresses travel.
int spoItems[2];
int designTemplateStandIn;
CollisionDesignTemplate* const kDesignTemplate = reinterpret_cast<CollisionDesignTemplate*>(&designTemplateStandIn);

class HostAllocator {
public:
    template <typename Record>
    Record* Make(std::size_t bytes = sizeof(Record)) {
        auto* record = static_cast<Record*>(AllocateHostBlock(bytes));
        // The heap gives blocks with undefined contents; zeroing them makes every pointer not set
        // later null, which also ends the lists.
        std::memset(record, 0, bytes);
        ++blocks;
        return record;
    }
    long blocks = 0;
};

CollisionNode* MakeNode(HostAllocator& heap, CollisionNode* parent, MembershipLink* member) {
    auto* node = heap.Make<CollisionNode>();
    node->parent = parent;
    node->memberCount = 1;
    node->members = heap.Make<MembershipLink*>();
    node->members[0] = member;
    node->refs = 1;
    node->bufferA = heap.Make<std::uint8_t>(16);
    node->bufferB = heap.Make<std::uint8_t>(16);
    return node;
}

}  // namespace

HungCollisionData HangCollisionData(ZGX_obj* object) {
    ObjectWords& words = *object;
    HostAllocator heap;
    for (int i = 0; i < 2; ++i) {
        auto* entry = heap.Make<AuxEntry>();
        entry->next = words.auxEntries;
        words.auxEntries = entry;
    }
    // Each entry goes in at the head, so counting down leaves item 0 before item 1, the order that
    // expectedCalls lists.
    for (int i = 1; i >= 0; --i) {
        auto* entry = heap.Make<SpoItemEntry>();
        entry->item = &spoItems[i];
        entry->next = words.spoItems;
        words.spoItems = entry;
    }
    auto* record = heap.Make<CollisionRecord>();
    record->designTemplate = kDesignTemplate;
    // The top node is made first, as the lower one needs it as parent; its member slot stays null
    // until the lower node's link exists.
    CollisionNode* top = MakeNode(heap, nullptr, nullptr);
    CollisionNode* lower = MakeNode(heap, top, &record->link);
    top->members[0] = &lower->link;
    record->node = lower;
    words.collisionRecord = record;

    HungCollisionData hung;
    // Thirteen blocks: two auxiliary entries, two item entries, the record, and four for each of
    // the two nodes (node, member array, two buffers).
    hung.hostBlocks = heap.blocks;
    hung.expectedCalls = {
        {HostFunction::RemoveItem, 0, &spoItems[0], object, {}},
        {HostFunction::RemoveItem, 0, &spoItems[1], object, {}},
        {HostFunction::FreeDesignTemplate, 0, kDesignTemplate, nullptr, {}},
    };
    return hung;
}

}  // namespace tolm::zgxhost
