// Seeded random forests of collision nodes, members listed in random order, reference counts
// above the member counts at random, and many objects released in random order: after each
// release exactly the blocks of the nodes whose count reached 0 are freed, top down, and the
// surviving nodes hold what a model of the forest says.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/collision_records.h"
#include "collision/scene_object.h"
#include "platform/linux/standin_control.h"
#include "tests/support/heap_watch.h"
#include "tests/collision/host_collision_data.h"
#include "tests/collision/object_calls.h"
#include "tests/support/host_record.h"
#include "tests/support/host_stand_ins.h"
#include "tests/support/module_fixture.h"

namespace tolm::test {
namespace {

constexpr std::uint32_t kSeed = 20261222;
constexpr int kForests = 40;

struct ModelNode {
    CollisionNode* node;
    int parent;  // -1 for a top node
    std::uint32_t refs;
    std::vector<MembershipLink*> members;
    std::vector<void*> blocks;  // in the order the teardown frees them
    bool freed = false;
};

struct ModelObject {
    ZGX_obj* object = nullptr;
    int node = -1;  // the node its record joins
    CollisionRecord* record = nullptr;
    std::vector<void*> listBlocks;  // its aux entries, then its SPO entries
    std::size_t spoItems = 0;
    bool withTemplate = false;
};

class RandomForest {
public:
    RandomForest(std::mt19937& random, DriverInterface& driver) : random_(random) {
        const int nodeCount = Uniform(1, 30);
        for (int i = 0; i < nodeCount; ++i) {
            const int parent = i == 0 || Chance(4) ? -1 : Uniform(0, i - 1);
            nodes_.push_back({nullptr, parent, 0, {}, {}});
        }
        const int objectCount = Uniform(1, 40);
        for (int i = 0; i < objectCount; ++i) objects_.push_back(HangObject(driver));
        MakeNodes();
    }

    std::size_t ObjectCount() const { return objects_.size(); }

    // Releases one object and checks what was freed against the model.
    void Release(std::size_t index) {
        ModelObject& released = objects_[index];
        std::vector<void*> expected = released.listBlocks;
        for (int node : EmptiedChainTopDown(released)) {
            expected.insert(expected.end(), nodes_[node].blocks.begin(), nodes_[node].blocks.end());
        }
        if (released.record != nullptr) expected.push_back(released.record);

        MirvClearRecord();
        HeapWatch::Forget();
        test::Release(released.object);
        EXPECT_EQ(HeapWatch::Blocks(), expected);
        const std::size_t hostCalls =
            released.record == nullptr ? 0 : released.spoItems + (released.withTemplate ? 1 : 0);
        EXPECT_EQ(MirvRecordedCallCount(), hostCalls);
        CheckSurvivors();
    }

    void FreeSurvivors() {
        for (ModelNode& model : nodes_) {
            if (model.freed) continue;
            for (void* block : model.blocks) HostFree(block);
            model.freed = true;
        }
    }

private:
    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool Chance(int oneIn) { return Uniform(1, oneIn) == 1; }

    ModelObject HangObject(DriverInterface& driver) {
        ModelObject model;
        model.object = driver.CreateObject();
        EXPECT_NE(model.object, nullptr);
        for (AuxEntry* entry : HangAuxEntries(*model.object, Uniform(0, 2))) model.listBlocks.push_back(entry);
        model.spoItems = Uniform(0, 2);
        for (SpoItemEntry* entry : HangSpoItems(*model.object, std::vector<void*>(model.spoItems, &storeItems[0]))) {
            model.listBlocks.push_back(entry);
        }
        if (!Chance(8)) {
            model.withTemplate = Chance(2);
            model.node = Chance(8) ? -1 : Uniform(0, static_cast<int>(nodes_.size()) - 1);
            model.record = HangRecord(*model.object, nullptr, model.withTemplate ? kDesignTemplate : nullptr);
        }
        return model;
    }

    // Every node with its members in random order; refs at least the member count, and at
    // least 1, with now and then a few references held by others.
    void MakeNodes() {
        for (ModelNode& model : nodes_) {
            model.node = HostAllocate<CollisionNode>();
            model.node->bufferA = Chance(3) ? nullptr : HostAllocate<std::uint8_t>(kNodeBufferBytes);
            model.node->bufferB = Chance(3) ? nullptr : HostAllocate<std::uint8_t>(kNodeBufferBytes);
        }
        for (ModelNode& model : nodes_) {
            if (model.parent >= 0) nodes_[model.parent].members.push_back(&model.node->link);
            model.node->parent = model.parent >= 0 ? nodes_[model.parent].node : nullptr;
        }
        for (ModelObject& object : objects_) {
            if (object.record == nullptr || object.node < 0) continue;
            object.record->node = nodes_[object.node].node;
            nodes_[object.node].members.push_back(&object.record->link);
        }
        for (ModelNode& model : nodes_) {
            std::shuffle(model.members.begin(), model.members.end(), random_);
            const auto count = static_cast<std::uint32_t>(model.members.size());
            model.refs = count + (Chance(3) || count == 0 ? Uniform(1, 2) : 0);
            model.node->refs = model.refs;
            model.node->memberCount = count;
            model.node->members = count == 0 ? nullptr : HostAllocate<MembershipLink*>(count * sizeof(MembershipLink*));
            std::copy(model.members.begin(), model.members.end(), model.node->members);
            model.blocks = NodeBlocks(model.node);
        }
    }

    // Takes the record's member out of the model, and each emptied node's out of its parent.
    std::vector<int> EmptiedChainTopDown(const ModelObject& released) {
        std::vector<int> chain;
        if (released.record == nullptr || released.node < 0) return chain;
        MembershipLink* link = &released.record->link;
        for (int node = released.node; node >= 0;) {
            ModelNode& model = nodes_[node];
            std::erase(model.members, link);
            if (--model.refs != 0) break;
            model.freed = true;
            chain.push_back(node);
            link = &model.node->link;
            node = model.parent;
        }
        std::reverse(chain.begin(), chain.end());
        return chain;
    }

    void CheckSurvivors() {
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            const ModelNode& model = nodes_[i];
            if (model.freed) continue;
            SCOPED_TRACE("node " + std::to_string(i));
            EXPECT_EQ(model.node->refs, model.refs);
            std::vector<MembershipLink*> members = Members(*model.node), expected = model.members;
            std::sort(members.begin(), members.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(members, expected);
        }
    }

    std::mt19937& random_;
    std::vector<ModelNode> nodes_;
    std::vector<ModelObject> objects_;
};

using RandomTeardownTest = ModuleTest;

TEST_F(RandomTeardownTest, ExactlyTheNodesWhoseCountReachesZeroAreFreed) {
    std::mt19937 random(kSeed);
    const long heapBefore = StandInLiveHeapBlocks();
    const long moduleBefore = StandInLiveModuleBlocks();
    HeapWatch watch;
    for (int forest = 0; forest < kForests; ++forest) {
        SCOPED_TRACE("seed " + std::to_string(kSeed) + ", forest " + std::to_string(forest));
        RandomForest model(random, *driver);
        std::vector<std::size_t> order(model.ObjectCount());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        for (std::size_t index : order) {
            model.Release(index);
            if (HasFailure()) return;
        }
        model.FreeSurvivors();
        EXPECT_EQ(StandInLiveHeapBlocks(), heapBefore);
        EXPECT_EQ(StandInLiveModuleBlocks(), moduleBefore);
    }
}

}  // namespace
}  // namespace tolm::test
