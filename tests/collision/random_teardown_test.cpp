// Seeded random forests of collision nodes, members listed in random order, reference counts
// above the member counts at random, and many objects released in random order: after each
// release exactly the blocks of the nodes whose count reached 0 are freed, top down, the host
// hears of the store's items and the design template in order, and the surviving nodes hold
// what the teardown model says, their member order included.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collision/scene_object.h"
#include "host/collision_records.h"
#include "platform/linux/standin_control.h"
#include "tests/collision/host_collision_data.h"
#include "tests/collision/object_calls.h"
#include "tests/collision/teardown_model.h"
#include "tests/support/heap_watch.h"
#include "tests/support/host_stand_ins.h"
#include "tests/support/module_fixture.h"

namespace tolm::test {
namespace {

constexpr std::uint32_t kSeed = 20261222;
constexpr int kForests = 40;

struct RandomObject {
    ZGX_obj* object = nullptr;
    HungCollisionData hung;
};

class RandomForest {
public:
    RandomForest(std::mt19937& random, DriverInterface& driver) : random_(random) {
        const int nodeCount = Uniform(1, 30);
        for (int i = 0; i < nodeCount; ++i) parents_.push_back(i == 0 || Chance(4) ? -1 : Uniform(0, i - 1));
        const int objectCount = Uniform(1, 40);
        for (int i = 0; i < objectCount; ++i) objects_.push_back(HangObject(driver));
        MakeNodes();
    }

    std::size_t ObjectCount() const { return objects_.size(); }

    // Releases one object and checks what was freed and what the host heard against the model.
    void Release(std::size_t index) {
        const RandomObject& released = objects_[index];
        const std::vector<void*> expected = ExpectedTeardownFrees(released.hung, model_);
        const std::vector<ExpectedHostCall> calls = ExpectedTeardownCalls(released.hung, released.object);
        MirvClearRecord();
        HeapWatch::Forget();
        test::Release(released.object);
        EXPECT_EQ(HeapWatch::Blocks(), expected);
        EXPECT_TRUE(HostHeard(calls)) << "the store's items and the design template, in order";
        for (int node = 0; node < model_.Size(); ++node) {
            if (model_[node].live) {
                EXPECT_TRUE(model_.Matches(node)) << "node " << node << " as the model holds it";
            }
        }
    }

    void FreeSurvivors() { model_.FreeSurvivors(HostFree); }

private:
    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool Chance(int oneIn) { return Uniform(1, oneIn) == 1; }

    // The object's lists and record; the record joins its node once the nodes are made.
    RandomObject HangObject(DriverInterface& driver) {
        RandomObject made;
        made.object = driver.CreateObject();
        EXPECT_NE(made.object, nullptr);
        made.hung.aux = HangAuxEntries(*made.object, Uniform(0, 2));
        std::vector<void*> items(Uniform(0, 2));
        for (std::size_t i = 0; i < items.size(); ++i) items[i] = &storeItems[i];
        made.hung.spo = HangSpoItems(*made.object, items);
        if (!Chance(8)) {
            const bool withTemplate = Chance(2);
            made.hung.node = Chance(8) ? -1 : Uniform(0, static_cast<int>(parents_.size()) - 1);
            made.hung.record = HangRecord(*made.object, nullptr, withTemplate ? kDesignTemplate : nullptr);
        }
        return made;
    }

    // Every node with its members in random order; refs at least the member count, and at
    // least 1, with now and then a few references held by others.
    void MakeNodes() {
        std::vector<CollisionNode*> nodes;
        std::vector<std::vector<MembershipLink*>> members(parents_.size());
        for (std::size_t i = 0; i < parents_.size(); ++i) {
            CollisionNode* node = HostAllocate<CollisionNode>();
            node->bufferA = Chance(3) ? nullptr : HostAllocate<std::uint8_t>(kNodeBufferBytes);
            node->bufferB = Chance(3) ? nullptr : HostAllocate<std::uint8_t>(kNodeBufferBytes);
            nodes.push_back(node);
        }
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const int parent = parents_[i];
            nodes[i]->parent = parent >= 0 ? nodes[parent] : nullptr;
            if (parent >= 0) members[parent].push_back(&nodes[i]->link);
        }
        for (RandomObject& object : objects_) {
            if (object.hung.record == nullptr || object.hung.node < 0) continue;
            object.hung.record->node = nodes[object.hung.node];
            members[object.hung.node].push_back(&object.hung.record->link);
        }
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            CollisionNode* node = nodes[i];
            std::shuffle(members[i].begin(), members[i].end(), random_);
            const auto count = static_cast<std::uint32_t>(members[i].size());
            node->refs = count + (Chance(3) || count == 0 ? Uniform(1, 2) : 0);
            node->memberCount = count;
            node->members = count == 0 ? nullptr : HostAllocate<MembershipLink*>(count * sizeof(MembershipLink*));
            std::copy(members[i].begin(), members[i].end(), node->members);
            model_.Add(node, parents_[i]);
        }
    }

    std::mt19937& random_;
    std::vector<int> parents_;  // each node's parent, -1 for a top node
    std::vector<RandomObject> objects_;
    ForestModel model_;
};

using RandomTeardownTest = ModuleTest;

TEST_F(RandomTeardownTest, ExactlyTheNodesWhoseCountReachesZeroAreFreed) {
    std::mt19937 random(kSeed);
    const long heapBefore = StandInLiveHeapBlocks();
    const long moduleBefore = StandInLiveModuleBlocks();
    HeapWatch watch;
    for (int forest = 0; forest < kForests; ++forest) {
        SCOPED_TRACE("seed " + std::to_string(kSeed) + ", forest " + std::to_string(forest));
        RandomForest hung(random, *driver);
        std::vector<std::size_t> order(hung.ObjectCount());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        for (std::size_t index : order) {
            hung.Release(index);
            if (HasFailure()) return;
        }
        hung.FreeSurvivors();
        EXPECT_EQ(StandInLiveHeapBlocks(), heapBefore);
        EXPECT_EQ(StandInLiveModuleBlocks(), moduleBefore);
    }
}

}  // namespace
}  // namespace tolm::test
