// Fuzzes the block-data and teardown paths with host records built from the fuzzer's bytes: a
// mesh to build a block from or a block the host made itself, block requests, the two lists,
// a collision record and a small forest of nodes whose members, counts and references may
// break the host's rules. Memory errors are the sanitizers' to find; the answers, the blocks
// freed and the host calls are checked against a model, and every run must leave the heap as
// it found it. A failed check names itself and aborts, so that libFuzzer keeps the input.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "collision/scene_object.h"
#include "host/collision_records.h"
#include "host/driver_interface.h"
#include "host/mesh_records.h"
#include "module/exports.h"
#include "platform/linux/standin_control.h"
#include "platform/process_heap.h"
#include "tests/collision/host_collision_data.h"
#include "tests/collision/teardown_model.h"
#include "tests/support/heap_watch.h"
#include "tests/support/host_stand_ins.h"

namespace tolm::test {
namespace {

constexpr std::uint32_t kUnwritten = 0xCDCDCDCD;
constexpr std::uint32_t kMostGroups = 4;
constexpr std::uint32_t kMostNodes = 6;

MembershipLink foreignLinks[3];  // members that belong to no record or node of the input

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "teardown fuzzer: check failed: %s\n", what);
    std::abort();
}

void Check(bool holds, const char* what) {
    if (!holds) Fail(what);
}

// The fuzzer's bytes, read front to back; zeros once they run out.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    bool Flag() { return (Byte() & 1) != 0; }
    // A number from 0 to bound - 1; bound is at most 256.
    std::uint32_t Below(std::uint32_t bound) { return Byte() % bound; }
    std::uint32_t Word() {
        std::uint32_t word = 0;
        for (int i = 0; i < 4; ++i) word = word << 8 | Byte();
        return word;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A mesh of up to four groups with strides from 12 to 40 bytes, arrays at their exact sizes.
class FuzzedMesh {
public:
    explicit FuzzedMesh(Bytes& in) : vertices_(kMostGroups), indices_(kMostGroups) {
        groups_.resize(in.Below(kMostGroups + 1));
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            MeshGroup& group = groups_[g];
            group.stride = 12 + in.Below(29);
            group.triangles = in.Below(8);
            if (group.triangles == 0 && in.Flag()) continue;  // an empty group's arrays need not exist
            const std::uint32_t vertexCount = 1 + in.Below(16);
            vertices_[g].resize(std::size_t{group.stride} * vertexCount);
            for (std::uint8_t& byte : vertices_[g]) byte = in.Byte();
            indices_[g].resize(3 * group.triangles);
            for (std::uint32_t& index : indices_[g]) index = in.Below(vertexCount);
            group.vertices = vertices_[g].data();
            group.indices = indices_[g].data();
            for (std::uint32_t index : indices_[g]) {
                VertexEntry entry;
                std::memcpy(&entry, group.vertices + index * group.stride, sizeof entry);
                expected_.push_back(entry);
            }
        }
        source_.groupCount = static_cast<std::uint32_t>(groups_.size());
        source_.groups = groups_.empty() ? nullptr : groups_.data();
    }

    const MeshSource* Source() const { return &source_; }
    const std::vector<VertexEntry>& Expected() const { return expected_; }

private:
    std::vector<MeshGroup> groups_;
    std::vector<std::vector<std::uint8_t>> vertices_;
    std::vector<std::vector<std::uint32_t>> indices_;
    std::vector<VertexEntry> expected_;
    MeshSource source_{};
};

// The host's variable for its driver, which ZGX_DeleteDriver nulls.
DriverInterface* driver;

std::uint32_t Command(ZGX_obj* object, std::uint32_t code, void* data) {
    return static_cast<ObjectInterface*>(object)->DoCommand(code, data);
}

// Hangs a block on the object, built from a mesh or made by the host; returns its entries.
std::vector<VertexEntry> HangBlock(Bytes& in, ZGX_obj* object) {
    switch (in.Below(3)) {
        case 1: {
            const FuzzedMesh mesh(in);
            driver->BuildVertexBlock(mesh.Source(), object, 0);
            const VertexBlock* block = object->vertexBlock;
            Check(block != nullptr, "a built block hangs on the object");
            Check(object->secondVertexBlock == nullptr, "the build leaves secondVertexBlock null");
            Check(block->refs == 1, "a built block holds one reference");
            Check(block->count == mesh.Expected().size(), "the built block holds every indexed vertex");
            Check(block->count == 0 || std::memcmp(block->data, mesh.Expected().data(), block->count * 12) == 0,
                  "the built block holds the indexed vertices in order");
            return mesh.Expected();
        }
        case 2: {
            // Any count, a multiple of 3 or not.
            const std::uint32_t count = in.Below(64);
            auto* block = HostAllocate<VertexBlock>();
            auto* data = HostAllocate<VertexEntry>(count * sizeof(VertexEntry));
            for (std::uint32_t i = 0; i < count; ++i) data[i] = {{in.Word(), in.Word(), i}};
            *block = {count, data, 1};
            object->vertexBlock = block;
            return {data, data + count};
        }
        default: return {};
    }
}

void ReadBlockData(Bytes& in, ZGX_obj* object, const std::vector<VertexEntry>& entries) {
    const std::uint32_t triangles = static_cast<std::uint32_t>(entries.size() / 3);
    for (std::uint32_t n = in.Below(4); n > 0; --n) {
        const std::uint32_t kind = in.Flag() ? kWholeBlock : in.Word();
        // Around the block's triangle count mostly, any capacity at times.
        const std::uint32_t nearTheBlock[] = {0, triangles - 1, triangles, triangles + 1};
        const std::uint32_t choice = in.Below(5);
        const std::uint32_t capacity = choice < 4 ? nearTheBlock[choice] : in.Word();
        // The host's buffer is what the module may write to: whole triangles of the block, at most.
        std::vector<std::uint32_t> buffer(9 * std::size_t{std::min(capacity, triangles)}, kUnwritten);
        BlockRequest request{kUnwritten, kind, capacity, buffer.empty() ? nullptr : buffer.data()};
        const BlockRequest before = request;
        MirvClearRecord();
        const std::uint32_t result = Command(object, CMD_GET_BLOCK_DATA, &request);
        const bool fits = capacity >= triangles;
        const bool copied = kind == kWholeBlock && fits && triangles != 0;
        if (kind != kWholeBlock) {
            Check(std::memcmp(&request, &before, sizeof request) == 0, "an unsupported kind leaves the request alone");
            Check(MirvRecordedCallCount() == 1, "an unsupported kind is reported once");
        } else {
            Check(request.triangles == triangles, "the request tells the block's whole triangles");
            Check(request.filled == (fits ? 1u : 0u), "filled says whether the triangles fit");
            Check(result == (fits ? 36 * triangles : capacity), "the result is the bytes copied or the capacity");
            Check(MirvRecordedCallCount() == 0, "block data reports nothing");
        }
        const bool written = std::any_of(buffer.begin(), buffer.end(), [](std::uint32_t w) { return w != kUnwritten; });
        if (copied) {
            Check(std::memcmp(buffer.data(), entries.data(), 36 * std::size_t{triangles}) == 0,
                  "the buffer holds the block's whole triangles");
        } else {
            Check(!written, "nothing is written when nothing is copied");
        }
    }
}

struct FuzzedForest {
    std::vector<CollisionNode*> nodes;
    ForestModel model;
};

// Up to six nodes, each under an earlier one or at the top, so every chain ends; member
// arrays at their exact sizes, holding any links at all (the record's, any node's, foreign
// ones, before or past the count), counts and references at random.
FuzzedForest MakeForest(Bytes& in, CollisionRecord* record) {
    FuzzedForest forest;
    std::vector<int> parents;
    std::vector<std::uint32_t> arraySizes;
    for (std::uint32_t i = 0, count = in.Below(kMostNodes + 1); i < count; ++i) {
        const int parent = i == 0 || in.Flag() ? -1 : static_cast<int>(in.Below(i));
        const std::uint32_t entries = in.Below(6);
        const std::uint32_t refs = in.Below(4);
        const bool withBuffers = in.Flag();
        CollisionNode* node = MakeNode(nullptr, refs, 0, withBuffers);
        node->parent = parent < 0 ? nullptr : forest.nodes[parent];
        if (entries != 0 || in.Flag()) node->members = HostAllocate<MembershipLink*>(entries * sizeof(MembershipLink*));
        node->memberCount = node->members != nullptr ? in.Below(entries + 1) : in.Below(3);
        forest.nodes.push_back(node);
        parents.push_back(parent);
        arraySizes.push_back(node->members != nullptr ? entries : 0);
    }
    for (std::size_t i = 0; i < forest.nodes.size(); ++i) {
        for (std::uint32_t e = 0; e < arraySizes[i]; ++e) {
            MembershipLink*& entry = forest.nodes[i]->members[e];
            switch (in.Below(3)) {
                case 0: entry = record != nullptr ? &record->link : &foreignLinks[0]; break;
                case 1: entry = &forest.nodes[in.Below(forest.nodes.size())]->link; break;
                default: entry = &foreignLinks[e % std::size(foreignLinks)]; break;
            }
        }
        forest.model.Add(forest.nodes[i], parents[i]);
    }
    return forest;
}

void ReleaseWithCollisionData(Bytes& in, ZGX_obj* object) {
    HungCollisionData hung;
    hung.aux = HangAuxEntries(*object, in.Below(4));
    std::vector<void*> items(in.Below(4));
    for (void*& item : items) item = &storeItems[in.Below(std::size(storeItems))];
    hung.spo = HangSpoItems(*object, items);
    if (in.Flag()) hung.record = HangRecord(*object, nullptr, in.Flag() ? kDesignTemplate : nullptr);
    FuzzedForest forest = MakeForest(in, hung.record);
    if (hung.record != nullptr && !forest.nodes.empty() && in.Flag()) {
        hung.node = static_cast<int>(in.Below(forest.nodes.size()));
        hung.record->node = forest.nodes[hung.node];
    }

    // The object's words hold every reference to its block, so the block goes first.
    std::vector<void*> expected;
    if (VertexBlock* block = object->vertexBlock) expected = {block->data, block};
    const std::vector<void*> teardown = ExpectedTeardownFrees(hung, forest.model);
    expected.insert(expected.end(), teardown.begin(), teardown.end());
    const std::vector<ExpectedHostCall> calls = ExpectedTeardownCalls(hung, object);

    // The object's blocks go back the same way when the host has deleted the driver first.
    const bool withoutDriver = in.Flag();
    if (withoutDriver) ZGX_DeleteDriver(&driver);
    HeapWatch frees;
    MirvClearRecord();
    Command(object, CMD_RELEASE, nullptr);
    if (withoutDriver) driver = ZGX_CreateDriver();
    Check(frees.Take() == expected, "the release frees exactly the model's blocks, in order");
    Check(HostHeard(calls), "the release calls the host library as the model says");
    for (int node = 0; node < forest.model.Size(); ++node) {
        Check(!forest.model[node].live || forest.model.Matches(node), "a surviving node holds what the model says");
    }
    forest.model.FreeSurvivors(HostFree);
}

}  // namespace
}  // namespace tolm::test

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace tolm;
    processHeap = GetProcessHeap();
    test::driver = ZGX_CreateDriver();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tolm;
    using namespace tolm::test;
    Bytes in(data, size);
    Check(driver != nullptr, "the driver is made");
    const long heapBefore = StandInLiveHeapBlocks();
    const long moduleBefore = StandInLiveModuleBlocks();
    ZGX_obj* object = driver->CreateObject();
    Check(object != nullptr, "an object is made");

    const std::vector<VertexEntry> entries = HangBlock(in, object);
    if (object->vertexBlock != nullptr && in.Flag()) {
        object->secondVertexBlock = driver->AddRefVertexBlock(object->vertexBlock, 0, 0);
    }
    ReadBlockData(in, object, entries);
    ReleaseWithCollisionData(in, object);

    Check(StandInLiveHeapBlocks() == heapBefore, "every run leaves the process heap as it found it");
    Check(StandInLiveModuleBlocks() == moduleBefore, "the object is given back to the module's allocator");
    Check(StandInForeignHeapCalls() == 0, "every heap call names the process heap");
    return 0;
}
