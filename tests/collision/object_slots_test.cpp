// The scene object as the host drives it: its twelve slots called by position with the
// host's calling convention, its words at their byte offsets, and a whole session on a real
// multi-group model: create, build, read back with the two-call protocol, release.
#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collision/scene_object.h"
#include "host/collision_records.h"
#include "host/mesh_records.h"
#include "tests/abi/slot_call.h"
#include "tests/collision/host_collision_data.h"
#include "tests/collision/object_calls.h"
#include "tests/collision/test_mesh.h"
#include "tests/support/host_record.h"
#include "tests/support/host_stand_ins.h"
#include "tests/support/module_fixture.h"

namespace tolm::test {
namespace {

// Calls the driver and the scene object through their function tables by slot number, with
// arguments and answers as raw 32-bit words. CallSlot reports EAX together with the state of the
// stack and registers, and ExpectStackKept judges that state. RawWords reads an object as plain
// bytes, so its layout and any side effect show without going through the class's fields. The last
// test loads a model file, has the driver build a block from it, reads the block back and releases
// the object, then judges the release by the block's reference count and the recorded host calls.
constexpr std::uint32_t kIgnored = 0xDEADBEEF;
constexpr unsigned kCreateObject = 78, kBuildVertexBlock = 79, kAddRefVertexBlock = 80, kReleaseVertexBlock = 81;

// What EAX must hold after a slot returns. Nothing means that EAX is not checked, since the slot
// has no answer to give; the stack is still checked.
enum class ObjectAnswer { Nothing, Zero, One, FirstArgument };

// argCount is the number of 32-bit words pushed for the call. The slot itself pops them, so a
// wrong count in the table shows up as a stack delta in ExpectStackKept.
struct ObjectSlot {
    unsigned slot;
    unsigned argCount;
    ObjectAnswer answer;
};

// Slot 11, DoCommand, takes two arguments; its calls are checked where its commands are.
constexpr ObjectSlot kObjectSlots[] = {
    {0, 0, ObjectAnswer::Nothing},        // ObjSlot0
    {1, 2, ObjectAnswer::Nothing},        // ObjSlot1
    {2, 2, ObjectAnswer::Nothing},        // ObjSlot2
    {3, 2, ObjectAnswer::FirstArgument},  // ObjSlot3
    {4, 3, ObjectAnswer::Zero},           // ObjSlot4
    {5, 1, ObjectAnswer::Zero},           // ObjSlot5
    {6, 1, ObjectAnswer::Zero},           // ObjSlot6
    {7, 2, ObjectAnswer::Zero},           // ObjSlot7
    {8, 1, ObjectAnswer::Zero},           // ObjSlot8
    {9, 1, ObjectAnswer::One},            // ObjSlot9
    {10, 7, ObjectAnswer::Nothing},       // ObjSlot10
};

// Copies the first 68 bytes of the object, 17 words of 4 bytes, so the word at byte offset n is
// element n / 4. Word 0 is the table pointer and words 1 to 16 are data.
std::array<std::uint32_t, 17> RawWords(const ZGX_obj* object) {
    std::array<std::uint32_t, 17> words;
    std::memcpy(words.data(), static_cast<const void*>(object), sizeof words);
    return words;
}

// The callee pops its own arguments, so the delta is 0 exactly when it popped as many words as the
// caller pushed. The register checks catch a slot that returns the right answer but spoils what
// its caller keeps in registers.
void ExpectStackKept(const SlotOutcome& outcome) {
    EXPECT_EQ(outcome.stackDelta, 0) << "the slot popped a different number of arguments";
    EXPECT_EQ(outcome.calleeSavedIntact, 1u) << "EBX, ESI or EDI changed";
    EXPECT_EQ(outcome.x87Top, 0u) << "the x87 register stack is not as it was";
}

class ObjectSlotsTest : public ModuleTest {
protected:
    ZGX_obj* CreateBySlot() {
        const SlotOutcome outcome = CallSlot(driver, kCreateObject, {});
        ExpectStackKept(outcome);
        return Pointer<ZGX_obj>(outcome.eax);
    }

    // Unlike DoCommand, this hands back the whole outcome and checks the stack on each call.
    // CMD_RELEASE ends the object's life, so the pointer must not be used after that command.
    SlotOutcome Command(ZGX_obj* object, std::uint32_t code, const void* data) {
        const SlotOutcome outcome = CallSlot(object, kDoCommandSlot, {code, Word(data)});
        ExpectStackKept(outcome);
        return outcome;
    }
};

// Runs the table of slots on one object that has nothing hung on it. The object's words are
// compared after each call, so a slot that changes them is named by the trace.
TEST_F(ObjectSlotsTest, EverySlotAnswersAndKeepsTheCallersStack) {
    ZGX_obj* object = CreateBySlot();
    ASSERT_NE(object, nullptr);
    std::uint32_t first = kIgnored, second = kIgnored;
    unsigned char record[28];
    const auto wordsBefore = RawWords(object);
    for (const ObjectSlot& expected : kObjectSlots) {
        SCOPED_TRACE("object slot " + std::to_string(expected.slot));
        // Filler arguments: a slot that followed one as a pointer would read a wild address
        // instead of passing unnoticed.
        std::vector<std::uint32_t> args(expected.argCount, kIgnored);
        // Slots 3 and 8 write through their pointers, so they need real memory: two words for slot
        // 3 and 28 bytes for slot 8.
        if (expected.slot == 3) args = {Word(&first), Word(&second)};
        if (expected.slot == 8) args = {Word(record)};
        const SlotOutcome outcome = CallSlot(object, expected.slot, args);
        ExpectStackKept(outcome);
        switch (expected.answer) {
            case ObjectAnswer::Nothing: break;
            case ObjectAnswer::Zero: EXPECT_EQ(outcome.eax, 0u); break;
            case ObjectAnswer::One: EXPECT_EQ(outcome.eax, 1u); break;
            case ObjectAnswer::FirstArgument: EXPECT_EQ(outcome.eax, args[0]); break;
        }
        EXPECT_EQ(RawWords(object), wordsBefore) << "no slot reads or changes the object";
    }
    Command(object, 0, nullptr);
    Command(object, CMD_RELEASE, nullptr);
    // The object held no store items and no design template, so neither the slots nor the release
    // had a reason to call the host.
    EXPECT_EQ(MirvRecordedCallCount(), 0u);
}

TEST_F(ObjectSlotsTest, Slots3And8ClearWhatTheyAreGiven) {
    ZGX_obj* object = CreateBySlot();
    ASSERT_NE(object, nullptr);
    std::uint32_t first = kIgnored, second = kIgnored;
    EXPECT_EQ(CallSlot(object, 3, {Word(&first), Word(&second)}).eax, Word(&first));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 0u);

    // 28 bytes between two guards.
    unsigned char area[30];
    // The fill is nonzero, so a byte that the slot skips stays visible. The slot is given area +
    // 1: bytes 1 to 28 must become 0, while bytes 0 and 29 catch a write one byte too early or too
    // late.
    std::memset(area, 0xEE, sizeof area);
    EXPECT_EQ(CallSlot(object, 8, {Word(area + 1)}).eax, 0u);
    EXPECT_EQ(area[0], 0xEE);
    for (int i = 1; i <= 28; ++i) EXPECT_EQ(area[i], 0) << "byte " << i - 1;
    EXPECT_EQ(area[29], 0xEE);
    Release(object);
}

TEST_F(ObjectSlotsTest, ObjectsAreDistinctAndStartWithEveryWordCleared) {
    ZGX_obj* used = CreateBySlot();
    ASSERT_NE(used, nullptr);
    // Dirties an object before its release. If the allocator hands the same memory out again, a
    // creation that relied on fresh memory being zero would show these words in the next object.
    std::memset(used->hostWords1to6, 0xFF, sizeof used->hostWords1to6);
    std::memset(used->hostWords9to12, 0xFF, sizeof used->hostWords9to12);
    used->hostWord16 = 0xFFFFFFFF;
    Release(used);

    // Both objects are alive at once, so their addresses must differ even if one of them reuses
    // the released memory.
    ZGX_obj* first = CreateBySlot();
    ZGX_obj* second = CreateBySlot();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    for (ZGX_obj* object : {first, second}) {
        const auto words = RawWords(object);
        EXPECT_NE(words[0], 0u) << "the table pointer";
        for (unsigned i = 1; i < words.size(); ++i) EXPECT_EQ(words[i], 0u) << "word " << i;
    }
    EXPECT_EQ(RawWords(first)[0], RawWords(second)[0]) << "one table for all objects";
    Release(first);
    Release(second);
}

TEST_F(ObjectSlotsTest, FieldsSitAtTheirByteOffsets) {
    ZGX_obj* object = CreateBySlot();
    ASSERT_NE(object, nullptr);
    // These records are never filled in. The test compares their addresses and nothing reads their
    // contents.
    VertexBlock blocks[2];
    AuxEntry aux;
    SpoItemEntry spo;
    CollisionRecord record;
    for (std::uint32_t i = 0; i < 6; ++i) object->hostWords1to6[i] = 100 + i;
    for (std::uint32_t i = 0; i < 4; ++i) object->hostWords9to12[i] = 200 + i;
    object->hostWord16 = 300;
    object->vertexBlock = &blocks[0];
    object->secondVertexBlock = &blocks[1];
    object->auxEntries = &aux;
    object->spoItems = &spo;
    object->collisionRecord = &record;

    const auto words = RawWords(object);
    // hostWords1to6[0] is word 1 and was given 100, so word i holds 99 + i, up to 105 in word 6.
    // In the same way word 9 holds 200 and word 12 holds 203, which is 191 + i.
    for (unsigned i = 1; i <= 6; ++i) EXPECT_EQ(words[i], 99 + i) << "host word " << i;
    EXPECT_EQ(words[28 / 4], Word(&blocks[0])) << "vertexBlock at byte 28";
    EXPECT_EQ(words[32 / 4], Word(&blocks[1])) << "secondVertexBlock at byte 32";
    for (unsigned i = 9; i <= 12; ++i) EXPECT_EQ(words[i], 191 + i) << "host word " << i;
    EXPECT_EQ(words[52 / 4], Word(&aux)) << "auxEntries at byte 52";
    EXPECT_EQ(words[56 / 4], Word(&spo)) << "spoItems at byte 56";
    EXPECT_EQ(words[60 / 4], Word(&record)) << "collisionRecord at byte 60";
    EXPECT_EQ(words[16], 300u);

    // The pointers lead to locals on the stack. The release gives back whatever hangs on the
    // object, so they must be cleared before it or it would try to free stack memory.
    object->vertexBlock = object->secondVertexBlock = nullptr;
    object->auxEntries = nullptr;
    object->spoItems = nullptr;
    object->collisionRecord = nullptr;
    Release(object);
}

// A real model, one group per shape, with the positions packed as the host keeps them.
class ObjModel {
public:
    // On a parse failure the groups stay empty and Loaded answers false. Otherwise the groups
    // point into vectors that this object owns, so it must outlive every use of Source(), and a
    // copy would still point into the original.
    explicit ObjModel(const std::string& path) {
        if (!reader_.ParseFromFile(path)) return;
        const std::vector<tinyobj::shape_t>& shapes = reader_.GetShapes();
        indices_.resize(shapes.size());
        for (std::size_t s = 0; s < shapes.size(); ++s) {
            for (const tinyobj::index_t& index : shapes[s].mesh.indices) {
                indices_[s].push_back(static_cast<std::uint32_t>(index.vertex_index));
            }
            MeshGroup group{};
            group.stride = 3 * sizeof(float);
            group.triangles = static_cast<std::uint32_t>(indices_[s].size() / 3);
            group.vertices = reinterpret_cast<const std::uint8_t*>(reader_.GetAttrib().vertices.data());
            // Taken once the group's list is complete, because a later push_back could move the
            // buffer. For the same reason source_.groups is set after the loop. All groups share
            // one position array, into which their indices count.
            group.indices = indices_[s].data();
            groups_.push_back(group);
        }
        source_.groupCount = static_cast<std::uint32_t>(groups_.size());
        source_.groups = groups_.data();
    }

    bool Loaded() const { return reader_.Valid() && !groups_.empty(); }
    std::string Error() const { return reader_.Error(); }
    std::size_t GroupCount() const { return groups_.size(); }
    const MeshSource* Source() const { return &source_; }

    // Follows each index to its position, group after group, which is the order the built block
    // must have. Index 5 starts at float 15. The bytes are copied unconverted, so the comparison
    // is exact.
    std::vector<EntryWords> ExpectedEntries() const {
        const std::vector<float>& positions = reader_.GetAttrib().vertices;
        std::vector<EntryWords> entries;
        for (const std::vector<std::uint32_t>& group : indices_) {
            for (std::uint32_t index : group) {
                EntryWords words;
                std::memcpy(words.data(), &positions[3 * std::size_t{index}], sizeof words);
                entries.push_back(words);
            }
        }
        return entries;
    }

private:
    tinyobj::ObjReader reader_;
    std::vector<std::vector<std::uint32_t>> indices_;
    std::vector<MeshGroup> groups_;
    MeshSource source_{};
};

TEST_F(ObjectSlotsTest, HostSessionOnARealModel) {
    const ObjModel model(TOLM_TEST_MODEL);
    ASSERT_TRUE(model.Loaded()) << TOLM_TEST_MODEL << ": " << model.Error();
    ASSERT_GT(model.GroupCount(), 1u);
    const std::vector<EntryWords> expected = model.ExpectedEntries();
    const auto triangles = static_cast<std::uint32_t>(expected.size() / 3);

    ZGX_obj* object = CreateBySlot();
    ASSERT_NE(object, nullptr);
    ExpectStackKept(CallSlot(driver, kBuildVertexBlock, {Word(model.Source()), Word(object), kIgnored}));
    VertexBlock* block = object->vertexBlock;
    ASSERT_NE(block, nullptr);

    // Ask with no room first; the answer is the capacity to come back with.
    BlockRequest ask{kIgnored, kWholeBlock, 0, nullptr};
    // With no room the command copies nothing and answers 0, but still reports the block's
    // triangle count, which sizes the buffer for the second call.
    EXPECT_EQ(Command(object, CMD_GET_BLOCK_DATA, &ask).eax, 0u);
    EXPECT_EQ(ask.filled, 0u);
    ASSERT_EQ(ask.triangles, triangles);
    std::vector<EntryWords> copied(3 * std::size_t{ask.triangles});
    BlockRequest fetch{kIgnored, kWholeBlock, ask.triangles, copied.data()};
    // The answer is the number of bytes copied: three entries of 12 bytes make 36 a triangle, so 4
    // triangles would give 144.
    EXPECT_EQ(Command(object, CMD_GET_BLOCK_DATA, &fetch).eax, triangles * 36);
    EXPECT_EQ(fetch.filled, 1u);
    EXPECT_EQ(fetch.triangles, triangles);
    EXPECT_TRUE(copied == expected) << "the model's triangles, group after group";

    // Another holder keeps the block past the release.
    EXPECT_EQ(CallSlot(driver, kAddRefVertexBlock, {Word(block), kIgnored, kIgnored}).eax, Word(block));
    HangAuxEntries(*object, 1);
    HangSpoItems(*object, {&storeItems[0]});
    CollisionNode* top = MakeNode(nullptr, 1);
    HangRecord(*object, MakeNode(top, 1), kDesignTemplate);
    // Forgets earlier calls, so the two expected below come from the release alone: first the
    // store item's removal, then the design template.
    MirvClearRecord();
    Command(object, CMD_RELEASE, nullptr);

    const auto calls = HostCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, HostFunction::RemoveItem);
    EXPECT_EQ(calls[0].first, &storeItems[0]);
    EXPECT_EQ(calls[0].second, object);
    EXPECT_EQ(calls[1].function, HostFunction::FreeDesignTemplate);
    EXPECT_EQ(calls[1].first, kDesignTemplate);
    EXPECT_EQ(block->refs, 1u) << "the object gave its reference back";
    ExpectStackKept(CallSlot(driver, kReleaseVertexBlock, {Word(block), kIgnored}));
}

}  // namespace
}  // namespace tolm::test
