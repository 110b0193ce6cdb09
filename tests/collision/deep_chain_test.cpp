// A collision node chain a million nodes deep, each node emptied by the release in turn: the
// teardown climbs and frees all of it without running out of stack, in the DLL under Wine as
// natively. The order of the frees is pinned on short chains (teardown and node tests).
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "collision/scene_object.h"
#include "host/collision_records.h"
#include "tests/collision/host_collision_data.h"
#include "tests/collision/object_calls.h"
#include "tests/support/module_fixture.h"
#if !defined(_WIN32)
#include "platform/linux/standin_control.h"
#endif

namespace tolm::test {
namespace {

constexpr std::uint32_t kDepth = 1'000'000;

// The blocks that the host made for the chain, the record last.
std::vector<void*> HostBlocks(const std::vector<CollisionNode*>& chain, CollisionRecord* record) {
    std::vector<void*> blocks;
    blocks.reserve(2 * chain.size() + 1);
    for (CollisionNode* node : chain) {
        blocks.push_back(node->members);
        blocks.push_back(node);
    }
    blocks.push_back(record);
    return blocks;
}

// How many of the blocks the process heap still holds. Windows looks at each block; the Linux
// stand-in counts the live blocks of the whole heap instead, against the count before.
long BlocksStillLive([[maybe_unused]] const std::vector<void*>& blocks, [[maybe_unused]] long heapBefore) {
#if defined(_WIN32)
    long live = 0;
    for (void* block : blocks) live += HeapValidate(GetProcessHeap(), 0, block) != FALSE;
    return live;
#else
    return StandInLiveHeapBlocks() - heapBefore;
#endif
}

long LiveHeapBlocks() {
#if defined(_WIN32)
    return 0;
#else
    return StandInLiveHeapBlocks();
#endif
}

using DeepChainTest = ModuleTest;

TEST_F(DeepChainTest, MillionNodeChainIsFreedWithoutRunningOutOfStack) {
    ZGX_obj* object = driver->CreateObject();
    ASSERT_NE(object, nullptr);
    const long heapBefore = LiveHeapBlocks();
    // One member each: the node below, or the record at the bottom. No buffers, to keep the
    // chain at two blocks a node.
    std::vector<CollisionNode*> chain{MakeNode(nullptr, 1, 1, false)};
    chain.reserve(kDepth);
    while (chain.size() < kDepth) chain.push_back(MakeNode(chain.back(), 1, 1, false));
    const std::vector<void*> blocks = HostBlocks(chain, HangRecord(*object, chain.back()));

    Release(object);
    EXPECT_EQ(BlocksStillLive(blocks, heapBefore), 0) << "every node, its array and the record are freed";
}

}  // namespace
}  // namespace tolm::test
