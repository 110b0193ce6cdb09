// Collision records that break the host's rules, released under the sanitizers: a record
// whose link its node does not list leaves the node and its chain alone while the rest of
// the release goes on. Member arrays have their exact sizes, so any access beyond them is
// reported.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collision/scene_object.h"
#include "host/collision_records.h"
#include "platform/linux/standin_control.h"
#include "tests/collision/host_collision_data.h"
#include "tests/collision/object_calls.h"
#include "tests/support/heap_watch.h"
#include "tests/support/host_record.h"
#include "tests/support/host_stand_ins.h"
#include "tests/support/module_fixture.h"

namespace tolm::test {
namespace {

template <typename T>
bool Same(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class BadInputTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        heapBefore = StandInLiveHeapBlocks();
    }

    void TearDown() override {
        EXPECT_EQ(StandInForeignHeapCalls(), 0);
        ModuleTest::TearDown();
    }

    long heapBefore = 0;
};

struct MissingLinkCase {
    const char* what;
    std::uint32_t arrayEntries;  // the member array's exact size, in entries
    std::uint32_t memberCount;
    bool linkPastTheCount;  // the record's link sits in the array after the counted entries
    bool withArray = true;
};

const MissingLinkCase kMissingLinkCases[] = {
    {"not among the members", 3, 3, false},
    {"listed only past memberCount", 4, 3, true},
    {"memberCount 0 with the link in the array", 1, 0, true},
    {"memberCount 0 and an array of no entries", 0, 0, false},
    {"no array for a count of 2", 0, 2, false, false},
};

TEST_F(BadInputTest, RecordMissingFromItsNodeLeavesTheChainAloneAndTheReleaseGoesOn) {
    HeapWatch frees;
    MembershipLink others[4];
    for (const MissingLinkCase& missing : kMissingLinkCases) {
        SCOPED_TRACE(missing.what);
        ZGX_obj* holder = driver->CreateObject();
        const std::vector<AuxEntry*> aux = HangAuxEntries(*holder, 1);
        const std::vector<SpoItemEntry*> spo = HangSpoItems(*holder, {&storeItems[0]});
        CollisionRecord* record = HangRecord(*holder, nullptr, kDesignTemplate);
        // Both at one reference, so a lowered count would free the whole chain.
        CollisionNode* parent = MakeNode(nullptr, 1, 1);
        CollisionNode* node = MakeNode(parent, 1, 0);
        if (missing.withArray)
            node->members = HostAllocate<MembershipLink*>(missing.arrayEntries * sizeof(MembershipLink*));
        for (std::uint32_t i = 0; i < missing.arrayEntries; ++i) node->members[i] = &others[i];
        if (missing.linkPastTheCount) node->members[missing.arrayEntries - 1] = &record->link;
        node->memberCount = missing.memberCount;
        record->node = node;
        const std::vector<MembershipLink*> arrayBefore(node->members, node->members + missing.arrayEntries);
        const CollisionNode nodeBefore = *node;
        const CollisionNode parentBefore = *parent;
        MirvClearRecord();
        frees.Take();

        const long moduleBlocks = StandInLiveModuleBlocks();
        Release(holder);
        EXPECT_EQ(StandInLiveModuleBlocks(), moduleBlocks - 1) << "the object itself is given back";
        EXPECT_EQ(frees.Take(), (std::vector<void*>{aux[0], spo[0], record})) << "the lists and the record only";
        const auto calls = HostCalls();
        ASSERT_EQ(calls.size(), 2u) << "the store's item, then the design template";
        EXPECT_EQ(calls[0].function, HostFunction::RemoveItem);
        EXPECT_EQ(calls[1].function, HostFunction::FreeDesignTemplate);
        EXPECT_TRUE(Same(*node, nodeBefore)) << "the node keeps its members, count and references";
        EXPECT_EQ(std::vector<MembershipLink*>(node->members, node->members + missing.arrayEntries), arrayBefore);
        EXPECT_TRUE(Same(*parent, parentBefore)) << "the chain goes no further up";
        EXPECT_EQ(Members(*parent), std::vector<MembershipLink*>{&node->link});
        for (CollisionNode* kept : {node, parent}) {
            for (void* block : NodeBlocks(kept)) HostFree(block);
        }
    }
    EXPECT_EQ(StandInLiveHeapBlocks(), heapBefore);
}

}  // namespace
}  // namespace tolm::test
