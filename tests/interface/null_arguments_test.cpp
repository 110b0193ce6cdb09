// Null pointers for every driver slot and object command that reads or writes through one,
// called by position as the host calls them: the call keeps the caller's stack and registers,
// gives its usual answer, changes nothing the host can see, and still writes the outputs it
// was given.
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/matrix4.h"
#include "collision/scene_object.h"
#include "driver/driver_settings.h"
#include "host/camera_desc.h"
#include "host/mesh_records.h"
#include "host/object_words.h"
#include "host/setup_record.h"
#include "tests/abi/slot_call.h"
#include "tests/camera/camera_examples.h"
#include "tests/collision/object_calls.h"
#include "tests/collision/test_mesh.h"
#include "tests/support/heap_counts.h"
#include "tests/support/module_fixture.h"

namespace tolm::test {
namespace {

constexpr std::uint32_t kIgnored = 0xDEADBEEF;
constexpr std::uint32_t kUnwritten = 0xCDCDCDCD;

// Stand for the fixture's mesh, its object and one output word, in an argument list or an
// answer.
constexpr std::uint32_t kTheMesh = 0xA5A50001;
constexpr std::uint32_t kTheObject = 0xA5A50002;
constexpr std::uint32_t kTheOutput = 0xA5A50003;
// A mesh whose groups lie at an address that no process maps: a build without an object must
// not look at it, in either flavour.
constexpr std::uint32_t kAnUnreadableMesh = 0xA5A50004;

// Everything a call could change that the host can see.
struct Snapshot {
    std::uint32_t setupValue;
    SettingsBlock settings;
    CameraDesc camera;
    Matrix4 viewProjection;
    ObjectWords objectWords;
    VertexBlock block;
    HeapCounts heap;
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
    note(before.heap.heapBlocks == after.heap.heapBlocks, "live process-heap blocks");
    note(before.heap.moduleBlocks == after.heap.moduleBlocks, "live module blocks");
    note(before.heap.allocations == after.heap.allocations, "allocations made");
    note(before.heap.foreignHeapCalls == after.heap.foreignHeapCalls, "calls on a heap not the process heap");
    note(before.hostCalls == after.hostCalls, "host-library calls");
    return differ;
}

// A driver with a setup value, settings and a camera kept, and an object whose every word
// holds something: its own block in both block words, and a pattern in the host's words, so
// that a call which clears or rebuilds anything shows.
class NullArgumentsTest : public ModuleTest {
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
        object->secondVertexBlock = driver->AddRefVertexBlock(object->vertexBlock, 0, 0);
        std::memset(object->hostWords1to6, 0x5A, sizeof object->hostWords1to6);
        std::memset(object->hostWords9to12, 0x5B, sizeof object->hostWords9to12);
        object->hostWord16 = 0x5C5C5C5C;
    }

    void TearDown() override {
        if (object != nullptr) Release(object);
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
        snapshot.heap = CurrentHeapCounts();
        snapshot.hostCalls = MirvRecordedCallCount();
        return snapshot;
    }

    std::uint32_t Resolve(std::uint32_t word) const {
        if (word == kTheMesh) return Word(mesh.Source());
        if (word == kTheObject) return Word(object);
        if (word == kTheOutput) return Word(&output);
        if (word == kAnUnreadableMesh) return Word(&unreadableMesh);
        return word;
    }

    const TestMesh mesh = FourTriangleMesh();
    const MeshSource unreadableMesh{1, {}, reinterpret_cast<const MeshGroup*>(std::uintptr_t{16})};
    ZGX_obj* object = nullptr;
    std::uint32_t output = kUnwritten;
};

struct NullCase {
    const char* what;
    bool onTheObject;  // else on the driver
    unsigned slot;
    std::vector<std::uint32_t> args;
    std::optional<std::uint32_t> answer;  // none where the slot gives no result
    std::optional<std::uint32_t> output;  // what the one output passed holds afterwards
};

const NullCase kNullCases[] = {
    {"Setup without a record", false, 1, {0}, 1, {}},
    {"SetSettingsBlock without a block", false, 11, {0}, {}, {}},
    {"GetSettingsBlock without a block", false, 12, {0}, {}, {}},
    {"SetCamera without a record", false, 25, {0}, {}, {}},
    {"Slot28 without any of its outputs", false, 28, {0, 0, 0, 0}, {}, {}},
    {"Slot28 with only its height", false, 28, {0, 0, 0, kTheOutput}, {}, std::bit_cast<std::uint32_t>(480.0f)},
    {"BuildVertexBlock without a source", false, 79, {0, kTheObject, kIgnored}, {}, {}},
    {"BuildVertexBlock without an object", false, 79, {kTheMesh, 0, kIgnored}, {}, {}},
    {"BuildVertexBlock without either", false, 79, {0, 0, kIgnored}, {}, {}},
    {"BuildVertexBlock of an unreadable mesh without an object", false, 79, {kAnUnreadableMesh, 0, kIgnored}, {}, {}},
    {"AddRefVertexBlock without a block", false, 80, {0, kIgnored, kIgnored}, 0, {}},
    {"ReleaseVertexBlock without a block", false, 81, {0, kTheObject}, {}, {}},
    {"CopyDeviceName without a buffer", false, 126, {0, kIgnored}, 15, {}},
    {"ObjSlot3 without its words", true, 3, {0, 0}, 0, {}},
    {"ObjSlot3 with only its second word", true, 3, {0, kTheOutput}, 0, 0},
    {"ObjSlot3 with only its first word", true, 3, {kTheOutput, 0}, kTheOutput, 0},
    {"ObjSlot8 without its record", true, 8, {0}, 0, {}},
    {"CMD_GET_BLOCK_DATA without a request", true, kDoCommandSlot, {CMD_GET_BLOCK_DATA, 0}, {}, {}},
};

TEST_F(NullArgumentsTest, NullPointersChangeNothingAndKeepTheCallersStack) {
    for (const NullCase& bad : kNullCases) {
        SCOPED_TRACE(bad.what);
        std::vector<std::uint32_t> args;
        for (std::uint32_t arg : bad.args) args.push_back(Resolve(arg));
        output = kUnwritten;
        const Snapshot before = Take();
        const SlotOutcome outcome = CallSlot(bad.onTheObject ? static_cast<void*>(object) : driver, bad.slot, args);
        EXPECT_EQ(outcome.stackDelta, 0) << "the slot popped a different number of arguments";
        EXPECT_EQ(outcome.calleeSavedIntact, 1u) << "EBX, ESI or EDI changed";
        EXPECT_EQ(outcome.x87Top, 0u) << "the x87 register stack is not as it was";
        if (bad.answer) {
            EXPECT_EQ(outcome.eax, Resolve(*bad.answer));
        }
        EXPECT_EQ(output, bad.output.value_or(kUnwritten)) << "the output word";
        EXPECT_EQ(Differences(before, Take()), "") << "what changed";
    }
}

}  // namespace
}  // namespace tolm::test
