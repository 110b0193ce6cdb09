// CMD_GET_BLOCK_DATA: the object copies its block's triangles into the host's buffer when
// the capacity allows, and otherwise reports the capacity needed; other codes do nothing.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collision/scene_object.h"
#include "host/collision_records.h"
#include "host/mesh_records.h"
#include "tests/collision/host_collision_data.h"
#include "tests/collision/object_calls.h"
#include "tests/collision/test_mesh.h"
#include "tests/support/heap_counts.h"
#include "tests/support/host_record.h"
#include "tests/support/module_fixture.h"

namespace tolm::test {
namespace {

// Each test sends a BlockRequest to an object through DoCommand, then checks the returned value,
// the answers in the request and the bytes in the buffer. The fixture's object owns a
// four-triangle block built by the driver; Request supplies a buffer full of filler, and
// BufferBytesWritten tells how far it was overwritten. Other tests replace that block, or hang a
// host-allocated one on a new object to reach counts that are no multiple of 3. A triangle is
// three 12-byte entries, 36 bytes in all.
constexpr std::uint32_t kUnwritten = 0xDEADBEEF;
constexpr unsigned char kBufferFiller = 0xCD;
constexpr char kUnsupportedKind[] = "ZGX_obj::_GetBlockData() unsopported force block";

class BlockDataTest : public ModuleTest {
protected:
    // The base goes first because it provides the driver that creates the object; TearDown runs
    // the other way round.
    void SetUp() override {
        ModuleTest::SetUp();
        object = driver->CreateObject();
        ASSERT_NE(object, nullptr);
        driver->BuildVertexBlock(mesh.Source(), object, 0);
        ASSERT_NE(object->vertexBlock, nullptr);
    }

    void TearDown() override {
        // TearDown also runs when an assertion in SetUp failed, so the object may still be null.
        if (object != nullptr) Release(object);
        ModuleTest::TearDown();
    }

    // Every call refills the one shared buffer, so the outcome of an earlier request has to be
    // checked before the next is made. A capacity above 20 is fine as long as the block itself has
    // no more than 20 triangles.
    BlockRequest Request(std::uint32_t capacity) {
        buffer.assign(20 * 36, kBufferFiller);  // room for 20 triangles
        return {kUnwritten, kWholeBlock, capacity, buffer.data()};
    }

    // Scans back from the end to the last byte that is not filler. Untouched gaps before it are
    // counted as written, and written data ending in the filler value would be counted short.
    std::size_t BufferBytesWritten() const {
        std::size_t written = buffer.size();
        while (written > 0 && buffer[written - 1] == kBufferFiller) --written;
        return written;
    }

    // An object that holds a block the host made itself, its array at its exact size.
    ZGX_obj* ObjectWithHostBlock(std::uint32_t count) {
        ZGX_obj* holder = driver->CreateObject();
        auto* block = HostAllocate<VertexBlock>();
        auto* data = HostAllocate<VertexEntry>(count * sizeof(VertexEntry));
        // The index is in all three words, so an entry copied from the wrong place or in the wrong
        // order differs.
        for (std::uint32_t i = 0; i < count; ++i) data[i] = {{i, ~i, 0x51000000 | i}};
        *block = {count, data, 1};
        // The object takes over the block's single reference, so releasing the object also frees
        // the block and its array.
        holder->vertexBlock = block;
        return holder;
    }

    const TestMesh mesh = FourTriangleMesh();
    ZGX_obj* object = nullptr;
    std::vector<unsigned char> buffer;
};

// The result alone is ambiguous: 36 may be a capacity that was too small or the bytes of one
// triangle. Only filled tells which.
struct CapacityCase {
    std::uint32_t capacity;
    std::uint32_t filled;
    std::uint32_t result;  // the capacity asked with when too small, else the bytes copied
};

TEST_F(BlockDataTest, TrianglesAreCopiedWhenTheCapacityIsEnough) {
    // 4 is the exact fit and 3 just misses it. At 10 the copy must still stop at the block's 144
    // bytes. 0xFFFFFFFF would be -1 in a signed comparison and wrongly count as too small.
    const CapacityCase cases[] = {
        {0, 0, 0}, {3, 0, 3}, {4, 1, 144}, {10, 1, 144}, {0xFFFFFFFF, 1, 144},
    };
    for (const CapacityCase& expected : cases) {
        SCOPED_TRACE("capacity " + std::to_string(expected.capacity));
        BlockRequest request = Request(expected.capacity);
        EXPECT_EQ(DoCommand(object, CMD_GET_BLOCK_DATA, &request), expected.result);
        EXPECT_EQ(request.filled, expected.filled);
        EXPECT_EQ(request.triangles, 4u) << "the block's triangles, whatever the capacity";
        EXPECT_EQ(request.kind, kWholeBlock);
        EXPECT_EQ(request.buffer, buffer.data());
        if (expected.filled == 1) {
            ASSERT_EQ(BufferBytesWritten(), 144u) << "exactly the block's triangles";
            std::vector<EntryWords> copied(12);
            std::memcpy(copied.data(), buffer.data(), 144);
            EXPECT_EQ(copied, mesh.ExpectedEntries());
        } else {
            EXPECT_EQ(BufferBytesWritten(), 0u);
        }
    }
    EXPECT_EQ(MirvRecordedCallCount(), 0u);
}

TEST_F(BlockDataTest, EmptyBlockAndNoBlockBothAnswerZeroTriangles) {
    const TestMesh empty({});
    for (bool withBlock : {true, false}) {
        SCOPED_TRACE(withBlock ? "a block with count 0" : "no block at all");
        driver->ReleaseVertexBlock(object->vertexBlock, object);
        // Cleared by hand so that nothing later, TearDown included, reaches the released block
        // through the object. The second pass leaves it null.
        object->vertexBlock = nullptr;
        if (withBlock) driver->BuildVertexBlock(empty.Source(), object, 0);
        for (std::uint32_t capacity : {0u, 7u}) {
            BlockRequest request = Request(capacity);
            EXPECT_EQ(DoCommand(object, CMD_GET_BLOCK_DATA, &request), 0u);
            // Zero triangles fit even a capacity of 0, so the request counts as filled although no
            // byte is copied.
            EXPECT_EQ(request.filled, 1u);
            EXPECT_EQ(request.triangles, 0u);
            EXPECT_EQ(BufferBytesWritten(), 0u);
        }
    }
}

// Host-made blocks whose count is no multiple of 3, read at capacities around their whole
// triangles. The block's array has its exact size, which the sanitizers watch, and the buffer
// room for one triangle past the capacity, filled, which shows a write beyond the capacity in
// every build. Capacity 0 comes with no buffer at all, as in the host's first call.
TEST_F(BlockDataTest, HostBlocksWithPartialTrianglesCopyWholeTrianglesOnly) {
    const HeapCounts before = CurrentHeapCounts();
    for (std::uint32_t count : {1u, 2u, 4u, 5u, 7u, 8u, 3001u}) {
        const std::uint32_t triangles = count / 3;
        // For count 7 there are 2 whole triangles and the capacities are 0, 1, 2 and 3. The set
        // drops duplicates, such as 0 for count 4, where it is also triangles - 1.
        std::set<std::uint32_t> capacities{0, triangles, triangles + 1};
        // Without the guard, 0 - 1 would wrap to 0xFFFFFFFF.
        if (triangles > 0) capacities.insert(triangles - 1);
        for (std::uint32_t capacity : capacities) {
            SCOPED_TRACE("count " + std::to_string(count) + ", capacity " + std::to_string(capacity));
            ZGX_obj* holder = ObjectWithHostBlock(count);
            // Valid only until Release(holder), so the comparison with block->data has to come
            // before it.
            const VertexBlock* block = holder->vertexBlock;
            const std::size_t bufferBytes = capacity == 0 ? 0 : std::size_t{36} * (capacity + 1);
            auto* buffer = bufferBytes == 0 ? nullptr : HostAllocate<unsigned char>(bufferBytes);
            if (buffer != nullptr) std::memset(buffer, kBufferFiller, bufferBytes);
            BlockRequest request{kUnwritten, kWholeBlock, capacity, buffer};

            const std::uint32_t result = DoCommand(holder, CMD_GET_BLOCK_DATA, &request);
            const bool fits = capacity >= triangles;
            EXPECT_EQ(request.filled, fits ? 1u : 0u);
            EXPECT_EQ(request.triangles, triangles) << "whole triangles only";
            EXPECT_EQ(result, fits ? 36 * triangles : capacity);
            const std::size_t copied = fits ? std::size_t{36} * triangles : 0;
            // With counts 1 and 2 and capacity 0 the request succeeds with a null buffer, which
            // must not reach memcmp.
            if (copied != 0) {
                EXPECT_EQ(std::memcmp(buffer, block->data, copied), 0);
            }
            // At count 7 and capacity 2 the buffer has 108 bytes: 72 are copied and the last 36
            // must still be filler. When the capacity is too small, copied is 0 and the whole
            // buffer is checked.
            for (std::size_t i = copied; i < bufferBytes; ++i) {
                ASSERT_EQ(buffer[i], kBufferFiller) << "byte " << i << " written past the whole triangles";
            }
            HostFree(buffer);
            Release(holder);  // gives the host's block its last reference
        }
    }
    EXPECT_EQ(MirvRecordedCallCount(), 0u);
    const HeapCounts after = CurrentHeapCounts();
    EXPECT_EQ(after.heapBlocks, before.heapBlocks) << "the host's blocks went back to the process heap";
    EXPECT_EQ(after.foreignHeapCalls, before.foreignHeapCalls) << "every heap call named the process heap";
}

TEST_F(BlockDataTest, UnsupportedKindIsReportedAndTheRequestKeepsItsValues) {
    BlockRequest request = Request(4);
    DoCommand(object, CMD_GET_BLOCK_DATA, &request);
    ASSERT_EQ(request.filled, 1u);
    for (std::uint32_t kind : {0u, 1u, 0xFFFFFFFEu}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        // Cleared in each pass, so the single message counted below belongs to this kind alone.
        MirvClearRecord();
        request = Request(0);
        request.filled = 1;  // left from an earlier call
        request.kind = kind;
        const BlockRequest before = request;
        DoCommand(object, CMD_GET_BLOCK_DATA, &request);
        EXPECT_EQ(std::memcmp(&request, &before, sizeof request), 0);
        EXPECT_EQ(BufferBytesWritten(), 0u);
        const auto calls = HostCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_TRUE(IsMessage(calls[0], kUnsupportedKind)) << calls[0].text;
    }
}

TEST_F(BlockDataTest, OtherCodesDoNothing) {
    for (std::uint32_t code : {0u, 2u, 24u, 26u, 0xFFFFFFFFu}) {
        SCOPED_TRACE("code " + std::to_string(code));
        BlockRequest request = Request(4);
        // Capacity 4 would be enough for a copy, so a code mistaken for CMD_GET_BLOCK_DATA would
        // show in both the request and the buffer.
        const BlockRequest before = request;
        DoCommand(object, code, &request);
        EXPECT_EQ(std::memcmp(&request, &before, sizeof request), 0);
        EXPECT_EQ(BufferBytesWritten(), 0u);
    }
    EXPECT_EQ(MirvRecordedCallCount(), 0u);
    EXPECT_EQ(object->vertexBlock->refs, 1u) << "the object is still whole";
}

}  // namespace
}  // namespace tolm::test
