// ReleaseCollisionNode called directly: one member leaves by the last entry moving into its
// place, one reference goes, and a node at 0 takes its parent's reference before it is freed.
// A record missing from its node is checked through the whole release, under the sanitizers,
// in tests/reliability/bad_input_test.cpp.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "collision/object_teardown.h"
#include "host/collision_records.h"
#include "platform/linux/standin_control.h"
#include "platform/process_heap.h"
#include "tests/collision/host_collision_data.h"
#include "tests/support/heap_watch.h"

namespace tolm::test {
namespace {

class CollisionNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        processHeap = GetProcessHeap();
        heapBefore = StandInLiveHeapBlocks();
    }

    void TearDown() override {
        for (CollisionNode* node : kept) {
            for (void* block : NodeBlocks(node)) HostFree(block);
        }
        EXPECT_EQ(StandInLiveHeapBlocks(), heapBefore);
    }

    // A node that the test frees at its end unless the release did.
    CollisionNode* Node(CollisionNode* parent, std::uint32_t refs, const std::vector<MembershipLink*>& members) {
        CollisionNode* node = MakeNode(parent, refs);
        for (MembershipLink* member : members) AddMember(*node, member);
        kept.push_back(node);
        return node;
    }

    void Freed(CollisionNode* node) { std::erase(kept, node); }

    MembershipLink links[5];
    std::vector<CollisionNode*> kept;
    long heapBefore = 0;
};

TEST_F(CollisionNodeTest, MemberLeavesByTheLastEntryMovingIntoItsPlace) {
    struct Case {
        const char* name;
        std::vector<int> members;
        int leaving;
        std::vector<int> after;
    };
    const Case cases[] = {
        {"from the middle", {0, 1, 2, 3}, 1, {0, 3, 2}},
        {"the first", {0, 1, 2, 3}, 0, {3, 1, 2}},
        {"the last, simply dropped", {0, 1, 2, 3}, 3, {0, 1, 2}},
        {"the only one", {2}, 2, {}},
    };
    for (const Case& removal : cases) {
        SCOPED_TRACE(removal.name);
        std::vector<MembershipLink*> members, after;
        for (int i : removal.members) members.push_back(&links[i]);
        for (int i : removal.after) after.push_back(&links[i]);
        CollisionNode* node = Node(nullptr, 5, members);
        ReleaseCollisionNode(node, &links[removal.leaving]);
        EXPECT_EQ(Members(*node), after);
        EXPECT_EQ(node->refs, 4u);
    }
}

// Nodes of 16 members and more are searched sixteen links a step, from the first 16-byte
// boundary of the array on; the arrays start at each of the four places within 16 bytes. Each
// array ends exactly at memberCount entries, so a read past them is a read past the host's block.
class LargeNodeTest : public CollisionNodeTest {
protected:
    // A node whose first `listed` members are links of the pool, counted up to `counted`, its
    // array `shift` links into the host's block.
    CollisionNode* LargeNode(std::uint32_t listed, std::uint32_t counted, std::uint32_t shift) {
        CollisionNode* node = MakeNode(nullptr, 50, shift + listed);
        shifted.emplace_back(node, shift);
        node->members += shift;
        for (std::uint32_t i = 0; i < listed; ++i) AddMember(*node, &pool[i]);
        node->memberCount = counted;
        kept.push_back(node);
        return node;
    }

    void TearDown() override {
        for (const auto& [node, shift] : shifted) node->members -= shift;
        CollisionNodeTest::TearDown();
    }

    static constexpr std::uint32_t kShifts[] = {0, 1, 2, 3};
    std::vector<MembershipLink> pool = std::vector<MembershipLink>(80);
    std::vector<std::pair<CollisionNode*, std::uint32_t>> shifted;
};

TEST_F(LargeNodeTest, LoseTheMemberAtEveryPlace) {
    for (std::uint32_t shift : kShifts) {
        for (std::uint32_t count : {8u, 15u, 16u, 17u, 19u, 31u, 32u, 33u, 47u, 70u}) {
            for (std::uint32_t place = 0; place < count; ++place) {
                SCOPED_TRACE(testing::Message() << "member " << place << " of " << count << ", shift " << shift);
                CollisionNode* node = LargeNode(count, count, shift);
                std::vector<MembershipLink*> after = Members(*node);
                after[place] = after.back();
                after.pop_back();
                ReleaseCollisionNode(node, &pool[place]);
                EXPECT_EQ(Members(*node), after);
                EXPECT_EQ(node->refs, 49u);
            }
        }
    }
}

TEST_F(LargeNodeTest, TheFirstOfTwoEntriesGoes) {
    // Both in the head, both in one step, in steps of their own, the second in the tail.
    const std::pair<std::uint32_t, std::uint32_t> listings[] = {{0, 2}, {1, 30}, {20, 25}, {4, 38}, {19, 39}, {3, 4}};
    for (std::uint32_t shift : kShifts) {
        for (const auto& [first, second] : listings) {
            SCOPED_TRACE(testing::Message() << "listed at " << first << " and " << second << ", shift " << shift);
            CollisionNode* node = LargeNode(40, 40, shift);
            node->members[second] = &pool[first];
            std::vector<MembershipLink*> after = Members(*node);
            after[first] = after.back();
            after.pop_back();
            ReleaseCollisionNode(node, &pool[first]);
            EXPECT_EQ(Members(*node), after);
        }
    }
}

TEST_F(LargeNodeTest, MemberListedOnlyPastTheCountIsNotFound) {
    for (std::uint32_t shift : kShifts) {
        for (std::uint32_t count : {8u, 16u, 23u, 32u, 48u}) {
            SCOPED_TRACE(testing::Message() << "listed only past a memberCount of " << count << ", shift " << shift);
            CollisionNode* node = LargeNode(count + 1, count, shift);
            const std::vector<MembershipLink*> before(node->members, node->members + count + 1);
            ReleaseCollisionNode(node, &pool[count]);
            EXPECT_EQ(std::vector<MembershipLink*>(node->members, node->members + count + 1), before);
            EXPECT_EQ(node->memberCount, count);
            EXPECT_EQ(node->refs, 50u);
        }
    }
}

TEST_F(CollisionNodeTest, EmptiedChainIsFreedFromTheHighestAncestorDown) {
    CollisionNode* top = Node(nullptr, 1, {});
    CollisionNode* middle = Node(top, 1, {});
    CollisionNode* bottom = Node(middle, 1, {&links[0]});
    std::vector<void*> expected = NodeBlocks(top);
    for (CollisionNode* node : {middle, bottom}) {
        const std::vector<void*> blocks = NodeBlocks(node);
        expected.insert(expected.end(), blocks.begin(), blocks.end());
    }
    HeapWatch watch;
    ReleaseCollisionNode(bottom, &links[0]);
    for (CollisionNode* node : {top, middle, bottom}) Freed(node);
    EXPECT_EQ(HeapWatch::Blocks(), expected);
}

TEST_F(CollisionNodeTest, EmptiedNodeMissingFromItsParentIsFreedAndTheParentKept) {
    CollisionNode* parent = Node(nullptr, 1, {&links[1]});
    CollisionNode* node = Node(nullptr, 1, {&links[0]});
    node->parent = parent;  // the parent does not list it
    const std::vector<void*> expected = NodeBlocks(node);
    HeapWatch watch;
    ReleaseCollisionNode(node, &links[0]);
    Freed(node);
    EXPECT_EQ(HeapWatch::Blocks(), expected);
    EXPECT_EQ(parent->refs, 1u);
    EXPECT_EQ(Members(*parent), std::vector<MembershipLink*>{&links[1]});
}

}  // namespace
}  // namespace tolm::test
