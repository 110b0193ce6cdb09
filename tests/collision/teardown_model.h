#pragma once
// A model of what the release of a scene object must do with the collision data that the
// host hung on it: the blocks freed, in order, the host-library calls, and what the nodes of
// the host's forest hold afterwards. Computed from the model's own copy of the forest, so a
// test can compare it with what the module did to the real records.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/collision_records.h"
#include "tools/host_library/recorded_calls.h"

namespace tolm::test {

struct ModelNode {
    CollisionNode* node;
    int parent;                            // index of the parent node, -1 for a top node
    std::vector<MembershipLink*> members;  // the entries that count; none without an array
    std::uint32_t memberCount;
    std::uint32_t refs;
    bool live = true;
};

class ForestModel {
public:
    // Takes the node as the host made it, members and count included.
    int Add(CollisionNode* node, int parent) {
        std::vector<MembershipLink*> members;
        if (node->members != nullptr) members.assign(node->members, node->members + node->memberCount);
        nodes_.push_back({node, parent, std::move(members), node->memberCount, node->refs});
        return static_cast<int>(nodes_.size()) - 1;
    }

    // The host added a member and a reference to a node it made.
    void Joined(int index, MembershipLink* link) {
        nodes_[index].members.push_back(link);
        ++nodes_[index].memberCount;
        ++nodes_[index].refs;
    }

    // The member leaves its node; appends what that frees to `frees`, the emptied chain from
    // its highest node down.
    void Leave(int index, MembershipLink* link, std::vector<void*>& frees) {
        ModelNode& model = nodes_[index];
        const auto found = std::find(model.members.begin(), model.members.end(), link);
        if (found == model.members.end()) return;
        *found = model.members.back();
        model.members.pop_back();
        --model.memberCount;
        if (--model.refs != 0) return;
        model.live = false;
        if (model.parent >= 0) Leave(model.parent, &model.node->link, frees);
        for (void* block : {static_cast<void*>(model.node->members), model.node->bufferB, model.node->bufferA}) {
            if (block != nullptr) frees.push_back(block);
        }
        frees.push_back(model.node);
    }

    // Whether the live node's record holds the model's members and count.
    bool Matches(int index) const {
        const ModelNode& model = nodes_[index];
        const CollisionNode& node = *model.node;
        if (node.refs != model.refs || node.memberCount != model.memberCount) return false;
        return model.members.empty() || std::equal(model.members.begin(), model.members.end(), node.members);
    }

    const ModelNode& operator[](int index) const { return nodes_[index]; }
    int Size() const { return static_cast<int>(nodes_.size()); }

    // The host frees what the module left alive.
    template <typename FreeFn>
    void FreeSurvivors(FreeFn free) {
        for (ModelNode& model : nodes_) {
            if (!model.live) continue;
            for (void* block : {static_cast<void*>(model.node->members), model.node->bufferB, model.node->bufferA}) {
                free(block);
            }
            free(model.node);
            model.live = false;
        }
    }

private:
    std::vector<ModelNode> nodes_;
};

// What the host hung on one object before its release.
struct HungCollisionData {
    std::vector<AuxEntry*> aux;
    std::vector<SpoItemEntry*> spo;
    CollisionRecord* record = nullptr;
    int node = -1;  // the record's node in the forest model
};

struct ExpectedHostCall {
    HostFunction function;
    void* first;
    void* second;
};

// The blocks that the release frees after the object's vertex blocks, in order.
inline std::vector<void*> ExpectedTeardownFrees(const HungCollisionData& hung, ForestModel& forest) {
    std::vector<void*> frees(hung.aux.begin(), hung.aux.end());
    frees.insert(frees.end(), hung.spo.begin(), hung.spo.end());
    if (hung.record != nullptr) {
        if (hung.node >= 0) forest.Leave(hung.node, &hung.record->link, frees);
        frees.push_back(hung.record);
    }
    return frees;
}

// The store hears of the items only while a record is attached.
inline std::vector<ExpectedHostCall> ExpectedTeardownCalls(const HungCollisionData& hung, void* object) {
    std::vector<ExpectedHostCall> calls;
    if (hung.record == nullptr) return calls;
    for (const SpoItemEntry* entry : hung.spo) calls.push_back({HostFunction::RemoveItem, entry->item, object});
    if (hung.record->designTemplate != nullptr) {
        calls.push_back({HostFunction::FreeDesignTemplate, hung.record->designTemplate, nullptr});
    }
    return calls;
}

// Whether the host library heard exactly these calls, in this order.
inline bool HostHeard(const std::vector<ExpectedHostCall>& expected) {
    if (MirvRecordedCallCount() != expected.size()) return false;
    for (std::uint32_t i = 0; i < expected.size(); ++i) {
        RecordedHostCall call{};
        MirvRecordedCall(i, &call);
        if (call.function != expected[i].function || call.first != expected[i].first) return false;
        if (call.function == HostFunction::RemoveItem && call.second != expected[i].second) return false;
    }
    return true;
}

}  // namespace tolm::test
