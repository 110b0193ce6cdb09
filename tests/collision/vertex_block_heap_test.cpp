// Where vertex blocks and scene objects live, watched through the Linux stand-in: blocks and
// arrays on the process heap, objects from the module's allocator, nothing leaked when an
// allocation fails or a block would not fit in 32 bits.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collision/scene_object.h"
#include "host/mesh_records.h"
#include "platform/linux/standin_control.h"
#include "tests/collision/object_calls.h"
#include "tests/collision/object_heap_fixture.h"
#include "tests/collision/test_mesh.h"
#include "tests/support/heap_watch.h"

namespace tolm::test {
namespace {

class VertexBlockHeapTest : public ObjectHeapTest {
protected:
    void SetUp() override {
        ObjectHeapTest::SetUp();
        // Counted after the base fixture's setup, so the object under test is already part of the
        // baseline.
        moduleBefore = StandInLiveModuleBlocks();
    }

    void TearDown() override {
        // A failed assertion can leave a test while an allocation failure is still armed, so it is
        // switched off before the cleanup.
        StandInFailAllocation(-1);
        if (object != nullptr) Release(object);
        ObjectHeapTest::TearDown();
    }

    VertexBlock* Build(const MeshSource* source) {
        driver->BuildVertexBlock(source, object, 0);
        return object->vertexBlock;
    }

    long moduleBefore = 0;
};

TEST_F(VertexBlockHeapTest, BlockAndArrayAreTwoProcessHeapBlocksFreedArrayFirst) {
    const TestMesh fourTriangles = FourTriangleMesh();
    const TestMesh noGroups({});
    for (const TestMesh* mesh : {&fourTriangles, &noGroups}) {
        HeapWatch watch;
        VertexBlock* block = Build(mesh->Source());
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(HeapBlocksAdded(), 2) << "the block and its array, even an empty one";
        EXPECT_EQ(StandInLiveModuleBlocks(), moduleBefore);
        void* data = block->data;

        // The count goes from 1 to 2 and back to 1, so the first release must free nothing; only
        // the second ends the block.
        driver->AddRefVertexBlock(block, 0, 0);
        driver->ReleaseVertexBlock(block, object);
        EXPECT_TRUE(HeapWatch::Seen().empty()) << "a release above the last frees nothing";
        driver->ReleaseVertexBlock(block, object);
        // The reference has been given back directly, so the word is cleared; TearDown's release
        // of the object would otherwise give it back again.
        object->vertexBlock = nullptr;
        EXPECT_EQ(HeapBlocksAdded(), 0);
        EXPECT_EQ(HeapWatch::Blocks(), (std::vector<void*>{data, block}));
    }
}

TEST_F(VertexBlockHeapTest, FailedAllocationLeavesNoBlockAndLeaksNothing) {
    const TestMesh mesh = FourTriangleMesh();
    VertexBlock* earlier = Build(mesh.Source());
    ASSERT_NE(earlier, nullptr);
    // The baseline is moved to include the earlier block, so a balance of zero in the loop means
    // that the failed build kept nothing.
    heapBefore = StandInLiveHeapBlocks();
    // The number is how many allocations succeed before the one that fails: 0 hits the block, 1
    // hits its array after the block was obtained, which must then be given back.
    for (long failing : {0L, 1L}) {
        SCOPED_TRACE(failing == 0 ? "the block's allocation fails" : "the array's allocation fails");
        object->vertexBlock = earlier;
        object->secondVertexBlock = earlier;
        StandInFailAllocation(failing);
        driver->BuildVertexBlock(mesh.Source(), object, 0);
        StandInFailAllocation(-1);
        EXPECT_EQ(object->vertexBlock, nullptr);
        EXPECT_EQ(object->secondVertexBlock, nullptr);
        EXPECT_EQ(HeapBlocksAdded(), 0);
        EXPECT_EQ(earlier->refs, 1u) << "what the words held is not released";
    }
    // Both words are null after the failed builds, so the object no longer leads to this block and
    // the test must release it.
    driver->ReleaseVertexBlock(earlier, nullptr);
}

TEST_F(VertexBlockHeapTest, TriangleTotalsBeyond32BitArraysAllocateNothing) {
    const std::vector<std::vector<std::uint32_t>> totals = {
        {0x071C71C8},              // 36 bytes a triangle just past 2^32
        {0x071C71C7, 1},           // the same, over two groups
        {0x80000000, 0x80000000},  // the total itself wraps to 0
        {0xFFFFFFFF, 1, 5},
    };
    // A triangle takes three entries of 12 bytes, so 0x071C71C8 triangles need 2^32 + 32 bytes,
    // which would wrap to 32. In the last case the sum is 2^32 + 5, which would pass for 5
    // triangles if it were added up in 32 bits.
    for (const std::vector<std::uint32_t>& triangles : totals) {
        SCOPED_TRACE("first group " + std::to_string(triangles[0]));
        // Their arrays are never read: the total is checked before anything else.
        std::vector<MeshGroup> groups(triangles.size());
        for (std::size_t i = 0; i < groups.size(); ++i) groups[i].triangles = triangles[i];
        const MeshSource source{static_cast<std::uint32_t>(groups.size()), {}, groups.data()};
        // Reset right before the build, so the count below covers the build and not the
        // preparation of the groups.
        StandInResetCounters();
        EXPECT_EQ(Build(&source), nullptr);
        EXPECT_EQ(object->secondVertexBlock, nullptr);
        EXPECT_EQ(StandInAllocationCount(), 0);
    }
}

TEST_F(VertexBlockHeapTest, ObjectsComeFromTheModulesAllocatorAndNullWithoutMemory) {
    ZGX_obj* another = driver->CreateObject();
    ASSERT_NE(another, nullptr);
    EXPECT_EQ(StandInLiveModuleBlocks(), moduleBefore + 1);
    EXPECT_EQ(HeapBlocksAdded(), 0);
    Release(another);
    EXPECT_EQ(StandInLiveModuleBlocks(), moduleBefore);

    // Fails the very next allocation and no other, so the second CreateObject below succeeds
    // without the failure being switched off.
    StandInFailAllocation(0);
    EXPECT_EQ(driver->CreateObject(), nullptr);
    EXPECT_EQ(StandInLiveModuleBlocks(), moduleBefore);
    another = driver->CreateObject();
    EXPECT_NE(another, nullptr) << "only the one allocation failed";
    Release(another);
}

}  // namespace
}  // namespace tolm::test
