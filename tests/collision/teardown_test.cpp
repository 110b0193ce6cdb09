// The release command on objects that carry host-made collision data, watched through the
// Linux stand-in: what is given back to the process heap and in which order, interleaved
// with the calls into the host's support library, and the heap back where it was.
#include <vector>

#include <gtest/gtest.h>

#include "collision/scene_object.h"
#include "host/collision_records.h"
#include "platform/linux/standin_control.h"
#include "tests/collision/host_collision_data.h"
#include "tests/collision/object_calls.h"
#include "tests/collision/object_heap_fixture.h"
#include "tests/collision/test_mesh.h"
#include "tests/support/heap_watch.h"
#include "tests/support/host_record.h"
#include "tests/support/host_stand_ins.h"

namespace tolm::test {
namespace {

// Each test hangs host-made entries, records and nodes on the fixture's object, releases it
// through ReleaseObject and compares what the heap watch and the host-call recorder saw with a
// list written out by hand. Addresses and block lists needed afterwards are taken before the
// release, since the records may be gone by then. Whatever the release rightly leaves alive is
// freed by the test itself, so that the closing heap balance can reach zero. The last suite does
// the same for the object's two vertex block words.
class TeardownTest : public ObjectHeapTest {
protected:
    // Releases the object with the heap watched from this point on.
    void ReleaseObject() {
        // The record and the watch are emptied just before the release, so calls and frees made
        // while a test sets up, such as those of deleting the driver, cannot enter the exact
        // comparisons that follow.
        MirvClearRecord();
        HeapWatch::Forget();
        const long moduleBlocks = StandInLiveModuleBlocks();
        Release(object);
        // The pointer dangles after the release, so it is cleared before anything can release it
        // again. Tests that compare against the object's address copy it to `released` first.
        object = nullptr;
        EXPECT_EQ(StandInLiveModuleBlocks(), moduleBlocks - 1) << "the object itself is given back";
        for (const ObservedFree& free : HeapWatch::Seen()) EXPECT_NE(free.block, nullptr) << "null is never freed";
    }

    HeapWatch watch;
};

TEST_F(TeardownTest, ObjectWithoutCollisionDataFreesOnlyItself) {
    ReleaseObject();
    EXPECT_TRUE(HeapWatch::Seen().empty());
    EXPECT_EQ(MirvRecordedCallCount(), 0u);
}

// The node and its parent hold one reference each, so the record's leaving empties the node, and
// the node's leaving empties the parent: the whole chain goes in one release.
TEST_F(TeardownTest, EachListAndTheRecordGoInOrderAndTheChainFromTheTopDown) {
    const std::vector<AuxEntry*> aux = HangAuxEntries(*object, 2);
    const std::vector<SpoItemEntry*> spo = HangSpoItems(*object, {&storeItems[0], &storeItems[1]});
    CollisionNode* parent = MakeNode(nullptr, 1);
    CollisionNode* node = MakeNode(parent, 1);
    CollisionRecord* record = HangRecord(*object, node, kDesignTemplate);
    // Both lists are read from the nodes while they exist; after the release there is no node left
    // to ask for its array and buffers.
    const std::vector<void*> parentBlocks = NodeBlocks(parent);
    const std::vector<void*> nodeBlocks = NodeBlocks(node);
    ZGX_obj* const released = object;
    ReleaseObject();

    const auto calls = HostCalls();
    ASSERT_EQ(calls.size(), 3u);
    for (unsigned i = 0; i < 2; ++i) {
        EXPECT_EQ(calls[i].function, HostFunction::RemoveItem);
        EXPECT_EQ(calls[i].first, &storeItems[i]) << "in list order";
        EXPECT_EQ(calls[i].second, released) << "the object is the item's owner";
    }
    EXPECT_EQ(calls[2].function, HostFunction::FreeDesignTemplate);
    EXPECT_EQ(calls[2].first, kDesignTemplate);

    // Each SPO entry is freed after its own call; the record is attached through all of them.
    std::vector<ObservedFree> expected{{aux[0], 0}, {aux[1], 0}, {spo[0], 1}, {spo[1], 2}};
    // The number beside each block is how many host calls had been made when it was freed. The two
    // item removals and the template make three, so the chain and the record all carry 3. The
    // parent's blocks precede the node's because an emptied node leaves its parent before its own
    // blocks are freed.
    for (void* block : parentBlocks) expected.push_back({block, 3});
    for (void* block : nodeBlocks) expected.push_back({block, 3});
    expected.push_back({record, 3});
    EXPECT_EQ(HeapWatch::Seen(), expected);
    EXPECT_EQ(HeapBlocksAdded(), 0);
}

// What the host's store can see of the owner while it removes an item.
struct StoreView {
    SpoItemEntry* listHead;
    CollisionRecord* record;
};
// Kept at namespace scope because the observer is a plain function that receives only the item and
// its owner. The test clears it before use.
std::vector<StoreView> storeViews;

// Copies the owner's two pointers during the call, as the object no longer exists when the test
// compares them.
void ViewOwnerDuringRemoval(void*, void* owner) {
    const ZGX_obj& object = *static_cast<ZGX_obj*>(owner);
    storeViews.push_back({object.spoItems, object.collisionRecord});
}

TEST_F(TeardownTest, StoreRemovesEachItemWithItsEntryOffTheListAndTheRecordAttached) {
    const std::vector<SpoItemEntry*> spo = HangSpoItems(*object, {&storeItems[0], &storeItems[1]});
    CollisionRecord* record = HangRecord(*object, nullptr, nullptr);
    storeViews.clear();
    MirvObserveRemoveItem(ViewOwnerDuringRemoval);
    ReleaseObject();
    // The observer outlasts the release, so it is taken off here; otherwise a later test's
    // removals would still reach it.
    MirvObserveRemoveItem(nullptr);
    // The first call already finds the second entry at the head of the list, and the second call
    // finds the list empty.
    const std::vector<StoreView> expected{{spo[1], record}, {nullptr, record}};
    ASSERT_EQ(storeViews.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(storeViews[i].listHead, expected[i].listHead) << "call " << i << ": the entry is already unlinked";
        EXPECT_EQ(storeViews[i].record, expected[i].record) << "call " << i << ": the record is still attached";
    }
}

// Detaches the record in the middle of the walk over the items, then takes itself off, so it acts
// on the first removal only.
void DetachRecordOnFirstRemoval(void*, void* owner) {
    static_cast<ZGX_obj*>(owner)->collisionRecord = nullptr;
    MirvObserveRemoveItem(nullptr);
}

// The record is looked at afresh for each item: once the host's store has detached it, the
// remaining items are freed without a call, and the record, its template and its node are no
// longer the teardown's to touch.
TEST_F(TeardownTest, RecordDetachedByTheStoreEndsTheCallsAndIsLeftToTheHost) {
    // A third item shows that the calls stop for all the remaining items, not just for the one
    // after the detachment.
    int thirdItem = 0;
    const std::vector<SpoItemEntry*> spo = HangSpoItems(*object, {&storeItems[0], &storeItems[1], &thirdItem});
    CollisionNode* node = MakeNode(nullptr, 1);
    CollisionRecord* record = HangRecord(*object, node, kDesignTemplate);
    ZGX_obj* const released = object;
    MirvObserveRemoveItem(DetachRecordOnFirstRemoval);
    ReleaseObject();
    MirvObserveRemoveItem(nullptr);

    const auto calls = HostCalls();
    ASSERT_EQ(calls.size(), 1u) << "no item after the first, and no template, reaches the host";
    EXPECT_EQ(calls[0].function, HostFunction::RemoveItem);
    EXPECT_EQ(calls[0].first, &storeItems[0]);
    EXPECT_EQ(calls[0].second, released);
    // Every entry carries 1: the first is freed after its own call, and the other two add no call.
    EXPECT_EQ(HeapWatch::Seen(), (std::vector<ObservedFree>{{spo[0], 1}, {spo[1], 1}, {spo[2], 1}}))
        << "the entries alone are freed";
    EXPECT_EQ(node->refs, 1u);
    EXPECT_EQ(Members(*node), std::vector<MembershipLink*>{&record->link});
    // The detached record and its node are still allocated, with the node's one reference and
    // member untouched, so the test frees them in the host's place.
    HostFree(record);
    for (void* block : NodeBlocks(node)) HostFree(block);
    EXPECT_EQ(HeapBlocksAdded(), 0);
}

TEST_F(TeardownTest, WithoutARecordStoreItemsAreFreedSilently) {
    const std::vector<SpoItemEntry*> spo = HangSpoItems(*object, {&storeItems[0], &storeItems[1]});
    ReleaseObject();
    EXPECT_EQ(MirvRecordedCallCount(), 0u);
    // With no calls to interleave, only the blocks and their order are compared.
    EXPECT_EQ(HeapWatch::Blocks(), (std::vector<void*>{spo[0], spo[1]}));
    EXPECT_EQ(HeapBlocksAdded(), 0);
}

TEST_F(TeardownTest, RecordWithoutTemplateOrNodeIsFreedAlone) {
    CollisionRecord* record = HangRecord(*object, nullptr);
    ReleaseObject();
    EXPECT_EQ(MirvRecordedCallCount(), 0u);
    EXPECT_EQ(HeapWatch::Blocks(), std::vector<void*>{record});
    EXPECT_EQ(HeapBlocksAdded(), 0);
}

// The node starts with three references and four members, which are counted apart. The release
// takes one of each, and as two references remain, the walk stops there and the parent keeps both
// its references and its member.
TEST_F(TeardownTest, NodeStillReferencedLosesTheRecordByTheLastEntryMovingIn) {
    MembershipLink a, c, d;
    CollisionNode* parent = MakeNode(nullptr, 2);
    CollisionNode* node = MakeNode(parent, 3);
    AddMember(*node, &a);
    CollisionRecord* record = HangRecord(*object, node);
    AddMember(*node, &c);
    AddMember(*node, &d);
    ReleaseObject();

    // The members were a, the record's link, c, d. The last entry, d, fills the record's slot and
    // the array shrinks by one, which gives a, d, c; shifting the rest down would have given a, c,
    // d.
    EXPECT_EQ(Members(*node), (std::vector<MembershipLink*>{&a, &d, &c}));
    EXPECT_EQ(node->refs, 2u);
    EXPECT_EQ(parent->refs, 2u);
    EXPECT_EQ(Members(*parent), std::vector<MembershipLink*>{&node->link});
    EXPECT_EQ(HeapWatch::Blocks(), std::vector<void*>{record});
    for (void* block : NodeBlocks(node)) HostFree(block);
    for (void* block : NodeBlocks(parent)) HostFree(block);
    EXPECT_EQ(HeapBlocksAdded(), 0);
}

// The node's only reference is the record's, so it is emptied and freed, and its link leaves the
// parent. The parent drops from two references to one and survives with the sibling as its sole
// member.
TEST_F(TeardownTest, EmptiedNodeLeavesAParentThatOthersStillHold) {
    MembershipLink sibling;
    CollisionNode* parent = MakeNode(nullptr, 2);
    AddMember(*parent, &sibling);
    CollisionNode* node = MakeNode(parent, 1, 4, false);
    CollisionRecord* record = HangRecord(*object, node);
    // Listed before the release because the node is freed by it; the record follows its node in
    // the expected order.
    std::vector<void*> expected = NodeBlocks(node);
    expected.push_back(record);
    ReleaseObject();

    EXPECT_EQ(parent->refs, 1u);
    EXPECT_EQ(Members(*parent), std::vector<MembershipLink*>{&sibling});
    EXPECT_EQ(HeapWatch::Blocks(), expected) << "the node's array, then the node; it has no buffers";
    for (void* block : NodeBlocks(parent)) HostFree(block);
    EXPECT_EQ(HeapBlocksAdded(), 0);
}

// The block words give back one reference each, through the live driver or, once the host
// has deleted the driver, without it.
class VertexBlockReleaseTest : public TeardownTest, public ::testing::WithParamInterface<bool> {};

// The object's first word holds the sole reference to its block, and its second word holds one of
// two references to a block that another object also uses. One release must therefore free the
// first block and only lower the count of the second.
TEST_P(VertexBlockReleaseTest, EachBlockWordGivesBackOneReference) {
    const bool driverDeleted = GetParam();
    const TestMesh mesh = FourTriangleMesh();
    driver->BuildVertexBlock(mesh.Source(), object, 0);
    VertexBlock* own = object->vertexBlock;
    ZGX_obj* holder = driver->CreateObject();
    driver->BuildVertexBlock(mesh.Source(), holder, 0);
    VertexBlock* shared = driver->AddRefVertexBlock(holder->vertexBlock, 0, 0);
    // Set after the object's own build, because a build clears both words and would drop this
    // reference without giving it back.
    object->secondVertexBlock = shared;
    ASSERT_NE(own, nullptr);
    ASSERT_NE(shared, nullptr);
    void* ownData = own->data;
    // Done before ReleaseObject, so the objects and their blocks outlive the driver and the
    // release has to work without it.
    if (driverDeleted) module.deleteDriver(&driver);
    ReleaseObject();

    // The array goes before the block that points to it. The shared block is absent from the list:
    // its count falls from 2 to 1, the reference that the other object still holds.
    EXPECT_EQ(HeapWatch::Blocks(), (std::vector<void*>{ownData, own}));
    EXPECT_EQ(shared->refs, 1u);
    EXPECT_EQ(EntriesOf(*shared), mesh.ExpectedEntries());
    EXPECT_EQ(MirvRecordedCallCount(), 0u);
    // The other object gives back the last reference to the shared block, which brings the heap
    // back to where it was.
    Release(holder);
    EXPECT_EQ(HeapBlocksAdded(), 0);
}

INSTANTIATE_TEST_SUITE_P(DriverLiveOrDeleted, VertexBlockReleaseTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "DriverDeleted" : "DriverLive";
                         });

}  // namespace
}  // namespace tolm::test
