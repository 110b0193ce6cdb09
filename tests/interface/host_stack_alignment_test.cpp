// The real services called by position at each stack alignment a host may leave, ESP mod 16
// of 0, 4, 8 or 12 at the call: their results, and the caller's stack, callee-saved registers
// and x87 stack after every call. A host built by another compiler promises only 4-byte
// alignment, so no code of the module may rely on more.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/matrix4.h"
#include "collision/scene_object.h"
#include "host/collision_records.h"
#include "host/object_interface.h"
#include "tests/abi/slot_call.h"
#include "tests/camera/camera_product_table.h"
#include "tests/collision/host_collision_data.h"
#include "tests/collision/test_mesh.h"
#include "tests/support/host_record.h"
#include "tests/support/module_fixture.h"

namespace tolm::test {
namespace {

// Calls the services by slot number through CallSlot, with arguments as 32-bit words and the stack
// alignment under test as a parameter. Call adds the same stack and register checks to every
// service call and hands back the outcome, whose eax the tests read as a number or a pointer. The
// block test is one chain: build, add a reference, copy out, give one reference back, then release
// the object. kDoCommand is a slot of the object; the other slots here belong to the driver.
constexpr unsigned kGetViewProjection = 24, kSetCamera = 25, kCreateObject = 78, kBuildVertexBlock = 79,
                   kAddRefVertexBlock = 80, kReleaseVertexBlock = 81, kDoCommand = 11;
constexpr std::uint32_t kIgnored = 0xDEADBEEF;
// Fills the output buffer before the copy, so entries the service leaves alone can be told from
// those it writes.
constexpr std::uint32_t kUnwritten = 0xDEADBEEF;

class ServicesAtHostAlignment : public ModuleTest, public ::testing::WithParamInterface<std::uint32_t> {
protected:
    void SetUp() override {
        // Checked before ModuleTest::SetUp, so a skipped alignment makes no service call from
        // here. googletest still runs TearDown after a skip.
        if (!SanitizerCanRunCallAt(GetParam())) {
            GTEST_SKIP() << "AddressSanitizer cannot run a frame that is not 8-byte aligned";
        }
        ModuleTest::SetUp();
    }

    // The callee pops its arguments, so a slot given three words that pops two leaves ESP 4 bytes
    // off. The checks do not stop the test, and the caller still gets the outcome to judge eax.
    SlotOutcome Call(void* object, unsigned slot, const std::vector<std::uint32_t>& args) {
        const SlotOutcome outcome = CallSlot(object, slot, args, false, GetParam());
        EXPECT_EQ(outcome.stackDelta, 0) << "slot " << slot << " popped a different number of arguments";
        EXPECT_EQ(outcome.calleeSavedIntact, 1u) << "slot " << slot << " changed EBX, ESI or EDI";
        EXPECT_EQ(outcome.x87Top, 0u) << "slot " << slot << " left the x87 register stack changed";
        return outcome;
    }
};

TEST_P(ServicesAtHostAlignment, SetCameraGivesEveryTableProductBitForBit) {
    std::string error;
    const std::vector<CameraProduct> table = CameraProductTable(error);
    ASSERT_TRUE(error.empty()) << error;
    // An empty table would let the loop below pass without comparing anything.
    ASSERT_FALSE(table.empty());
    for (const CameraProduct& expected : table) {
        Call(driver, kSetCamera, {Word(&expected.camera)});
        const auto* product = Pointer<const Matrix4>(Call(driver, kGetViewProjection, {}).eax);
        // Compares bytes, not float values, so even 0.0 against -0.0 counts as a difference.
        EXPECT_EQ(std::memcmp(product, expected.product, sizeof expected.product), 0) << expected.name;
    }
}

TEST_P(ServicesAtHostAlignment, VertexBlockBlockDataAndReleaseGiveTheirResults) {
    const TestMesh mesh = FourTriangleMesh();
    auto* object = Pointer<ZGX_obj>(Call(driver, kCreateObject, {}).eax);
    ASSERT_NE(object, nullptr);
    Call(driver, kBuildVertexBlock, {Word(mesh.Source()), Word(object), kIgnored});
    VertexBlock* block = object->vertexBlock;
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(EntriesOf(*block), mesh.ExpectedEntries());
    EXPECT_EQ(block->refs, 1u);
    EXPECT_EQ(Call(driver, kAddRefVertexBlock, {Word(block), kIgnored, kIgnored}).eax, Word(block));
    EXPECT_EQ(block->refs, 2u);

    // Room for six triangles, of which the block fills four.
    std::vector<EntryWords> buffer(18, EntryWords{kUnwritten, kUnwritten, kUnwritten});
    // The capacity counts triangles, not entries: 6 triangles of 3 vertices are the buffer's 18
    // entries.
    BlockRequest request{kUnwritten, kWholeBlock, 6, buffer.data()};
    // The result is the bytes copied: 4 triangles of 3 entries of 12 bytes, 144 in all.
    EXPECT_EQ(Call(object, kDoCommand, {CMD_GET_BLOCK_DATA, Word(&request)}).eax, 4u * 36);
    EXPECT_EQ(request.filled, 1u);
    EXPECT_EQ(request.triangles, 4u);
    std::vector<EntryWords> expected = mesh.ExpectedEntries();
    // The block fills entries 0 to 11; the last 6 must still hold the pattern, which catches a
    // copy that runs on to the full capacity.
    expected.resize(buffer.size(), EntryWords{kUnwritten, kUnwritten, kUnwritten});
    EXPECT_EQ(buffer, expected);

    // Gives back the reference added above, taking the count from 2 to 1, so the block is still
    // there to be read.
    Call(driver, kReleaseVertexBlock, {Word(block), Word(object)});
    EXPECT_EQ(block->refs, 1u);

    // The release takes the last reference and the host's collision data with it.
    int storeItem = 0, designTemplate = 0;
    // The checks compare only the addresses of these two ints, which return below as the first
    // arguments of the recorded calls.
    HangSpoItems(*object, {&storeItem});
    HangRecord(*object, MakeNode(nullptr, 1), reinterpret_cast<CollisionDesignTemplate*>(&designTemplate));
    // Drops whatever was recorded before, so that the two calls counted below come from the
    // release alone.
    MirvClearRecord();
    Call(object, kDoCommand, {CMD_RELEASE, 0});
    const std::vector<RecordedHostCall> calls = HostCalls();
    // Stops the test unless there are exactly two calls, since both are indexed next. Their order
    // is checked too: the item is removed before the design template is freed.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, HostFunction::RemoveItem);
    EXPECT_EQ(calls[0].first, &storeItem);
    // After the release, object serves only as an address to compare and must not be dereferenced.
    EXPECT_EQ(calls[0].second, object);
    EXPECT_EQ(calls[1].function, HostFunction::FreeDesignTemplate);
    EXPECT_EQ(calls[1].first, &designTemplate);
}

INSTANTIATE_TEST_SUITE_P(EspModulo16, ServicesAtHostAlignment, ::testing::ValuesIn(kHostStackAlignments),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             // googletest wants unique names of letters, digits and underscores;
                             // an alignment of 12 gives Esp12.
                             return "Esp" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace tolm::test
