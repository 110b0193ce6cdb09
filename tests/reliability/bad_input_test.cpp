// Bad input for every slot and object command that takes a pointer or a record, called by
// position under the sanitizers: null pointers do nothing and keep the caller's stack,
// host-made blocks whose count is no multiple of 3 never carry a copy past the capacity
// approved, and a record whose link its node does not list leaves the node alone while the
// rest of the release goes on. Host buffers and arrays have their exact sizes, so any access
// beyond them is reported.
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/matrix4.h"
#include "driver/driver_settings.h"
#include "host/camera_desc.h"
#include "host/collision_records.h"
#include "host/setup_record.h"
#include "collision/scene_object.h"
#include "platform/linux/standin_control.h"
#include "tests/abi/slot_call.h"
#include "tests/camera/camera_examples.h"
#include "tests/collision/host_collision_data.h"
#include "tests/collision/object_calls.h"
#include "tests/collision/test_mesh.h"
#include "tests/support/heap_watch.h"
#include "tests/support/host_record.h"
#include "tests/support/host_stand_ins.h"
#include "tests/support/module_fixture.h"

namespace tolm::test {
namespace {

constexpr std::uint32_t kIgnored = 0xDEADBEEF;
constexpr unsigned char kUnwritten = 0xCD;

// Stand for the fixture's mesh and object in an argument list.
constexpr std::uint32_t kTheMesh = 0xA5A50001;
constexpr std::uint32_t kTheObject = 0xA5A50002;

// Everything a call could change that the host can see.
struct Snapshot {
    std::uint32_t setupValue;
    SettingsBlock settings;
    CameraDesc camera;
    Matrix4 viewProjection;
    ObjectWords objectWords;
    VertexBlock block;
    long heapBlocks;
    long moduleBlocks;
    long allocations;
    std::uint32_t hostCalls;
};

template <typename T>
bool Same(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The names of the parts that differ, empty when none does.
std::string Differences(const Snapshot& before, const Snapshot& after) {
    std::string differ;
    auto note = [&differ](bool same, const char* part) {
        if (!same) differ += differ.empty() ? part : std::string(", ") + part;
    };
    note(before.setupValue == after.setupValue, "setupValue");
    note(Same(before.settings, after.settings), "SettingsBlock");
    note(Same(before.camera, after.camera), "cameraCopy");
    note(Same(before.viewProjection, after.viewProjection), "viewProjection");
    note(Same(before.objectWords, after.objectWords), "the object's words");
    note(Same(before.block, after.block), "the object's block");
    note(before.heapBlocks == after.heapBlocks, "live process-heap blocks");
    note(before.moduleBlocks == after.moduleBlocks, "live module blocks");
    note(before.allocations == after.allocations, "allocations made");
    note(before.hostCalls == after.hostCalls, "host-library calls");
    return differ;
}

class BadInputTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        HostSetupRecord record{};
        record.setupValue = 0x5E7;
        driver->Setup(&record);
        SettingsBlock settings{{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}};
        driver->SetSettingsBlock(&settings);
        driver->SetCamera(&kAxisAlignedCamera);
        object = driver->CreateObject();
        ASSERT_NE(object, nullptr);
        driver->BuildVertexBlock(mesh.Source(), object, 0);
        ASSERT_NE(object->vertexBlock, nullptr);
        heapBefore = StandInLiveHeapBlocks();
    }

    void TearDown() override {
        if (object != nullptr) Release(object);
        EXPECT_EQ(StandInForeignHeapCalls(), 0);
        ModuleTest::TearDown();
    }

    Snapshot Take() {
        Snapshot snapshot{};
        snapshot.setupValue = driver->GetSetupValue();
        driver->GetSettingsBlock(&snapshot.settings);
        std::memcpy(&snapshot.camera, driver->GetCameraCopy(), sizeof snapshot.camera);
        std::memcpy(&snapshot.viewProjection, driver->GetViewProjection(), sizeof snapshot.viewProjection);
        snapshot.objectWords = *object;
        snapshot.block = *object->vertexBlock;
        snapshot.heapBlocks = StandInLiveHeapBlocks();
        snapshot.moduleBlocks = StandInLiveModuleBlocks();
        snapshot.allocations = StandInAllocationCount();
        snapshot.hostCalls = MirvRecordedCallCount();
        return snapshot;
    }

    std::uint32_t Resolve(std::uint32_t arg) const {
        if (arg == kTheMesh) return Word(mesh.Source());
        if (arg == kTheObject) return Word(object);
        return arg;
    }

    // An object that holds a block the host made itself, and no other.
    ZGX_obj* ObjectWithHostBlock(std::uint32_t count) {
        ZGX_obj* holder = driver->CreateObject();
        auto* block = HostAllocate<VertexBlock>();
        auto* data = HostAllocate<VertexEntry>(count * sizeof(VertexEntry));
        for (std::uint32_t i = 0; i < count; ++i) data[i] = {{i, ~i, 0x51000000 | i}};
        *block = {count, data, 1};
        holder->vertexBlock = block;
        return holder;
    }

    const TestMesh mesh = FourTriangleMesh();
    ZGX_obj* object = nullptr;
    long heapBefore = 0;
};

struct NullCase {
    const char* what;
    bool onTheObject;  // else on the driver
    unsigned slot;
    std::vector<std::uint32_t> args;
    std::optional<std::uint32_t> answer;  // none where the slot gives no result
};

const NullCase kNullCases[] = {
    {"Setup without a record", false, 1, {0}, 1},
    {"SetSettingsBlock without a block", false, 11, {0}, {}},
    {"GetSettingsBlock without a block", false, 12, {0}, {}},
    {"SetCamera without a record", false, 25, {0}, {}},
    {"Slot28 without any of its outputs", false, 28, {0, 0, 0, 0}, {}},
    {"BuildVertexBlock without a source", false, 79, {0, kTheObject, kIgnored}, {}},
    {"BuildVertexBlock without an object", false, 79, {kTheMesh, 0, kIgnored}, {}},
    {"BuildVertexBlock without either", false, 79, {0, 0, kIgnored}, {}},
    {"AddRefVertexBlock without a block", false, 80, {0, kIgnored, kIgnored}, 0},
    {"ReleaseVertexBlock without a block", false, 81, {0, kTheObject}, {}},
    {"CopyDeviceName without a buffer", false, 126, {0, kIgnored}, 15},
    {"ObjSlot3 without its words", true, 3, {0, 0}, 0},
    {"ObjSlot8 without its record", true, 8, {0}, 0},
    {"CMD_GET_BLOCK_DATA without a request", true, kDoCommandSlot, {CMD_GET_BLOCK_DATA, 0}, {}},
};

TEST_F(BadInputTest, NullPointersChangeNothingAndKeepTheCallersStack) {
    for (const NullCase& bad : kNullCases) {
        SCOPED_TRACE(bad.what);
        std::vector<std::uint32_t> args;
        for (std::uint32_t arg : bad.args) args.push_back(Resolve(arg));
        const Snapshot before = Take();
        const SlotOutcome outcome = CallSlot(bad.onTheObject ? static_cast<void*>(object) : driver, bad.slot, args);
        EXPECT_EQ(outcome.stackDelta, 0);
        EXPECT_EQ(outcome.calleeSavedIntact, 1u);
        if (bad.answer) {
            EXPECT_EQ(outcome.eax, *bad.answer);
        }
        EXPECT_EQ(Differences(before, Take()), "") << "what changed";
    }
}

TEST_F(BadInputTest, HostBlocksWithPartialTrianglesCopyWholeTrianglesOnly) {
    for (std::uint32_t count : {1u, 2u, 4u, 5u, 7u, 8u, 3001u}) {
        const std::uint32_t triangles = count / 3;
        std::set<std::uint32_t> capacities{0, triangles, triangles + 1};
        if (triangles > 0) capacities.insert(triangles - 1);
        for (std::uint32_t capacity : capacities) {
            SCOPED_TRACE("count " + std::to_string(count) + ", capacity " + std::to_string(capacity));
            ZGX_obj* holder = ObjectWithHostBlock(count);
            const VertexBlock* block = holder->vertexBlock;
            const std::size_t bufferBytes = std::size_t{36} * capacity;
            auto* buffer = capacity == 0 ? nullptr : HostAllocate<unsigned char>(bufferBytes);
            if (buffer != nullptr) std::memset(buffer, kUnwritten, bufferBytes);
            BlockRequest request{kIgnored, kWholeBlock, capacity, buffer};

            const std::uint32_t result = DoCommand(holder, CMD_GET_BLOCK_DATA, &request);
            const bool fits = capacity >= triangles;
            EXPECT_EQ(request.filled, fits ? 1u : 0u);
            EXPECT_EQ(request.triangles, triangles);
            EXPECT_EQ(result, fits ? 36 * triangles : capacity);
            const std::size_t copied = fits ? std::size_t{36} * triangles : 0;
            if (copied != 0) {
                EXPECT_EQ(std::memcmp(buffer, block->data, copied), 0);
            }
            for (std::size_t i = copied; i < bufferBytes; ++i) {
                ASSERT_EQ(buffer[i], kUnwritten) << "byte " << i << " written past the whole triangles";
            }
            HostFree(buffer);
            Release(holder);  // gives the host's block its last reference
        }
    }
    EXPECT_EQ(StandInLiveHeapBlocks(), heapBefore);
}

struct MissingLinkCase {
    const char* what;
    std::uint32_t arrayEntries;   // the member array's exact size, in entries
    std::uint32_t memberCount;
    bool linkPastTheCount;        // the record's link sits in the array after the counted entries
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
        if (missing.withArray) node->members = HostAllocate<MembershipLink*>(missing.arrayEntries * sizeof(MembershipLink*));
        for (std::uint32_t i = 0; i < missing.arrayEntries; ++i) node->members[i] = &others[i];
        if (missing.linkPastTheCount) node->members[missing.arrayEntries - 1] = &record->link;
        node->memberCount = missing.memberCount;
        record->node = node;
        const std::vector<MembershipLink*> arrayBefore(node->members, node->members + missing.arrayEntries);
        const CollisionNode nodeBefore = *node;
        const CollisionNode parentBefore = *parent;
        MirvClearRecord();
        frees.Take();

        Release(holder);
        EXPECT_EQ(frees.Take(), (std::vector<void*>{aux[0], spo[0], record})) << "the lists and the record only";
        const auto calls = HostCalls();
        ASSERT_EQ(calls.size(), 2u) << "the store's item, then the design template";
        EXPECT_EQ(calls[0].function, HostFunction::RemoveItem);
        EXPECT_EQ(calls[1].function, HostFunction::FreeDesignTemplate);
        EXPECT_TRUE(Same(*node, nodeBefore)) << "the node keeps its members, count and references";
        EXPECT_EQ(std::vector<MembershipLink*>(node->members, node->members + missing.arrayEntries), arrayBefore);
        EXPECT_TRUE(Same(*parent, parentBefore)) << "the chain goes no further up";
        for (CollisionNode* kept : {node, parent}) {
            for (void* block : NodeBlocks(kept)) HostFree(block);
        }
    }
    EXPECT_EQ(StandInLiveHeapBlocks(), heapBefore);
}

}  // namespace
}  // namespace tolm::test
