// On Windows the blocks that the module shares with the host are on the heap that
// GetProcessHeap gives: the module's vertex blocks, and the host's collision data that the
// release command gives back there. Scene objects are not.
#include <vector>

#include <gtest/gtest.h>

#include "collision/scene_object.h"
#include "host/collision_records.h"
#include "host/mesh_records.h"
#include "tests/collision/host_collision_data.h"
#include "tests/collision/object_calls.h"
#include "tests/collision/test_mesh.h"
#include "tests/support/host_stand_ins.h"
#include "tests/support/module_fixture.h"

namespace tolm::test {
namespace {

// Asks Windows whether an address is a live block of the process heap, and uses the answer before
// and after a release. The first test follows the driver's own vertex blocks through build and
// release, sizes included. The second hangs a full set of host data on an object and checks that
// one release frees each block. Addresses are collected while the blocks are live, since the
// records that lead to them are gone afterwards.
bool OnProcessHeap(const void* block) { return HeapValidate(GetProcessHeap(), 0, block) != FALSE; }

class ProcessHeapTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        object = driver->CreateObject();
        ASSERT_NE(object, nullptr);
    }

    ZGX_obj* object = nullptr;
};

TEST_F(ProcessHeapTest, BlocksAndArraysAreProcessHeapBlocksAndObjectsAreNot) {
    EXPECT_FALSE(OnProcessHeap(object)) << "objects come from the module's own allocator";
    const TestMesh fourTriangles = FourTriangleMesh();
    const TestMesh noGroups({});
    // The mesh without groups covers the empty case: its array must still be a real heap block, of
    // size 0, because HeapSize reports failure as the largest value and not as 0.
    for (const TestMesh* mesh : {&fourTriangles, &noGroups}) {
        driver->BuildVertexBlock(mesh->Source(), object, 0);
        VertexBlock* block = object->vertexBlock;
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(HeapSize(GetProcessHeap(), 0, block), 12u);
        EXPECT_EQ(HeapSize(GetProcessHeap(), 0, block->data), 36u * (block->count / 3));
        void* data = block->data;
        driver->ReleaseVertexBlock(block, object);
        // Keeps the next build and the final Release from finding the block that was just freed.
        object->vertexBlock = nullptr;
        EXPECT_FALSE(OnProcessHeap(block));
        EXPECT_FALSE(OnProcessHeap(data));
    }
    Release(object);
}

TEST_F(ProcessHeapTest, ReleaseGivesTheHostsBlocksBackToTheProcessHeap) {
    const TestMesh mesh = FourTriangleMesh();
    driver->BuildVertexBlock(mesh.Source(), object, 0);
    std::vector<void*> blocks{object->vertexBlock, object->vertexBlock->data};
    for (AuxEntry* entry : HangAuxEntries(*object, 2)) blocks.push_back(entry);
    for (SpoItemEntry* entry : HangSpoItems(*object, {&storeItems[0], &storeItems[0]})) blocks.push_back(entry);
    CollisionNode* parent = MakeNode(nullptr, 1);
    CollisionNode* node = MakeNode(parent, 1);
    // Each node has one reference, so losing the record empties the lower node, and losing that
    // node empties its parent. Both give back four blocks: members, two buffers and the node.
    for (CollisionNode* emptied : {parent, node}) {
        for (void* block : NodeBlocks(emptied)) blocks.push_back(block);
    }
    blocks.push_back(HangRecord(*object, node, kDesignTemplate));
    // Without this check, an address that was never on the heap would pass as freed below.
    for (void* block : blocks) ASSERT_TRUE(OnProcessHeap(block));

    Release(object);
    for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_FALSE(OnProcessHeap(blocks[i])) << "block " << i;
}

}  // namespace
}  // namespace tolm::test
