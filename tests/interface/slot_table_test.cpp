// Every driver slot, called by position with the host's calling convention and at each stack
// alignment a host may leave: its answer, and that the caller's stack, callee-saved registers
// and x87 stack are as before the call.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "collision/scene_object.h"
#include "driver/driver_settings.h"
#include "host/camera_desc.h"
#include "host/driver_interface.h"
#include "host/setup_record.h"
#include "tests/abi/driver_slot_expectations.h"
#include "tests/abi/slot_call.h"
#include "tests/camera/camera_examples.h"
#include "tests/support/module_fixture.h"

namespace tolm::test {
namespace {

// Filler for arguments that ArgumentsFor does not replace with an address; a slot given it is
// expected not to use it.
constexpr std::uint32_t kIgnored = 0xDEADBEEF;
// Put in host.setup before the slots are called. The slot that answers SetupValue can return it
// only after slot 1 has been called, so the loop depends on that order.
constexpr std::uint32_t kStoredSetupValue = 0xC0FFEE01;
// A position in the scene object's own table, not the driver's: CallSlot is given the object when
// this is used.
constexpr unsigned kObjectDoCommand = 11;
constexpr std::uint32_t kReleaseCommand = 1;

// Storage for the slots that read or write through an argument, as a host would pass it.
struct HostStorage {
    HostSetupRecord setup{};
    SettingsBlock settings{};
    float viewport[4] = {};
    char deviceName[32] = {};
    CameraDesc camera = kAxisAlignedCamera;
    std::uint32_t meshSource[4] = {};  // no groups
    ZGX_obj* object = nullptr;         // the scene object that slots 79 to 81 work on
};

// Splits the check in two: ArgumentsFor decides what a slot is passed, CheckAnswer what must come
// back. The tests that use this class directly run once, not once per alignment.
class SlotTableTest : public ModuleTest {
protected:
    // The list has exactly argCount words, because the slot itself takes its arguments off the
    // stack and a wrong number would show as a stack difference. Call it just before the slot it
    // is for: slots 80 and 81 need what slot 79 left on the object.
    std::vector<std::uint32_t> ArgumentsFor(const SlotExpectation& expected) {
        std::vector<std::uint32_t> args(expected.argCount, kIgnored);
        switch (expected.slot) {
            case 1: args[0] = Word(&host.setup); break;
            case 11: args[0] = Word(&host.settings); break;
            case 12: args[0] = Word(&host.settings); break;
            case 25: args[0] = Word(&host.camera); break;
            case 28:
                for (unsigned i = 0; i < 4; ++i) args[i] = Word(&host.viewport[i]);
                break;
            case 79:
                args[0] = Word(host.meshSource);
                args[1] = Word(host.object);
                break;
            case 80:  // the block that slot 79 hung on the object
            // Read at the time of the call, so slot 79 must have succeeded first. Slot 80 adds a
            // reference and slot 81 gives one back, which leaves the object's own.
            case 81: args[0] = Word(host.object->vertexBlock); break;
            case 126: args[0] = Word(host.deviceName); break;
            default: break;
        }
        return args;
    }

    // Looks at the answer alone; the calling loop has already checked stack and registers. The
    // alignment is needed for the NewObject case, which makes a further call.
    void CheckAnswer(const SlotExpectation& expected, const SlotOutcome& outcome,
                     const std::vector<std::uint32_t>& args, std::uint32_t espModulo16) {
        switch (expected.answer) {
            case Answer::Value: EXPECT_EQ(outcome.eax, expected.value); break;
            case Answer::Nothing: break;
            case Answer::Float10: EXPECT_EQ(outcome.floatResult, 10.0f); break;
            case Answer::DriverWord: EXPECT_EQ(outcome.eax, 0u); break;
            case Answer::SetupValue: EXPECT_EQ(outcome.eax, kStoredSetupValue); break;
            case Answer::DriverName:
                // A fatal failure leaves CheckAnswer before the null address is read, but the
                // caller's loop goes on to the next slot.
                ASSERT_NE(outcome.eax, 0u);
                EXPECT_STREQ(Pointer<const char>(outcome.eax), "Faked driver");
                break;
            // Here the address must just not be null; AddressAnswersAreTheSameOnEveryCall checks
            // that slot 24 keeps to one address.
            case Answer::ViewProjection: EXPECT_NE(outcome.eax, 0u); break;
            case Answer::CameraCopy:
                ASSERT_NE(outcome.eax, 0u);
                EXPECT_EQ(std::memcmp(Pointer<const void>(outcome.eax), &host.camera, sizeof host.camera), 0)
                    << "the copy holds the record that slot 25 was given";
                break;
            case Answer::NewObject:
                ASSERT_NE(outcome.eax, 0u) << "a scene object";
                // The object made by this call belongs to the test, so it is released at once,
                // through its own table and at the same alignment as the call that made it.
                EXPECT_EQ(
                    CallSlot(Pointer<void>(outcome.eax), kObjectDoCommand, {kReleaseCommand, 0}, false, espModulo16)
                        .stackDelta,
                    0);
                break;
            case Answer::FirstArgument: EXPECT_EQ(outcome.eax, args[0]); break;
        }
    }

    HostStorage host;
};

class SlotTableAtHostAlignment : public SlotTableTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(SlotTableAtHostAlignment, EverySlotAnswersAndKeepsTheCallersStack) {
    const std::uint32_t espModulo16 = GetParam();
    // Checked before the scene object is made, so a skipped run has nothing to release.
    if (!SanitizerCanRunCallAt(espModulo16)) {
        GTEST_SKIP() << "AddressSanitizer cannot run a frame that is not 8-byte aligned";
    }
    host.setup.setupValue = kStoredSetupValue;
    host.object = driver->CreateObject();
    ASSERT_NE(host.object, nullptr);
    for (const SlotExpectation& expected : kDriverSlots) {
        SCOPED_TRACE("slot " + std::to_string(expected.slot) + " with " + std::to_string(expected.argCount) +
                     " arguments");
        const std::vector<std::uint32_t> args = ArgumentsFor(expected);
        const SlotOutcome outcome =
            CallSlot(driver, expected.slot, args, expected.answer == Answer::Float10, espModulo16);
        // With 4-byte arguments, a slot that pops one word too few or too many leaves the stack
        // pointer 4 bytes off.
        EXPECT_EQ(outcome.stackDelta, 0) << "the slot popped a different number of arguments";
        EXPECT_EQ(outcome.calleeSavedIntact, 1u) << "EBX, ESI or EDI changed";
        // Holds for the Float10 slots too, so their result must be off the x87 stack by the time
        // this is read.
        EXPECT_EQ(outcome.x87Top, 0u) << "the x87 register stack is not as it was";
        CheckAnswer(expected, outcome, args, espModulo16);
    }
    // The block's last reference goes with the object.
    CallSlot(host.object, kObjectDoCommand, {kReleaseCommand, 0}, false, espModulo16);
}

INSTANTIATE_TEST_SUITE_P(EspModulo16, SlotTableAtHostAlignment, ::testing::ValuesIn(kHostStackAlignments),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return "Esp" + std::to_string(info.param);
                         });

TEST_F(SlotTableTest, ConstantSlotsGiveTheSameAnswerWhateverTheyAreGiven) {
    for (const SlotExpectation& expected : kDriverSlots) {
        // Slots 1 and 126 are passed over because they work through the address in their first
        // argument, and the values below are not addresses.
        if (expected.answer != Answer::Value || expected.slot == 1 || expected.slot == 126) continue;
        SCOPED_TRACE("slot " + std::to_string(expected.slot));
        for (std::uint32_t given : {0u, 0x12345678u, 0xFFFFFFFFu}) {
            const SlotOutcome outcome =
                CallSlot(driver, expected.slot, std::vector<std::uint32_t>(expected.argCount, given));
            EXPECT_EQ(outcome.eax, expected.value);
            EXPECT_EQ(outcome.stackDelta, 0);
        }
    }
}

TEST_F(SlotTableTest, AddressAnswersAreTheSameOnEveryCall) {
    for (unsigned slot : {13u, 24u, 26u}) {
        EXPECT_EQ(CallSlot(driver, slot, {}).eax, CallSlot(driver, slot, {}).eax) << "slot " << slot;
    }
}

// The position of each named operation in the compiled table, read from its member pointer
// (a virtual one holds 1 + its byte offset in the table).
template <typename Member>
unsigned SlotOf(Member member) {
    struct {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    } representation;
    static_assert(sizeof member == sizeof representation);
    std::memcpy(&representation, &member, sizeof member);
    // With 4-byte pointers, slot 25 sits at byte 100 and its member pointer holds 101: (101 - 1) /
    // 4 = 25.
    return static_cast<unsigned>((representation.pointer - 1) / sizeof(void*));
}

// Needs no driver, since the positions come from the interface as compiled. A virtual operation
// put in or taken out ahead of another moves the later ones and fails here.
TEST(DriverInterfaceLayout, NamedOperationsSitAtTheirSlots) {
    EXPECT_EQ(SlotOf(&DriverInterface::DoEnumDevices), 0u);
    EXPECT_EQ(SlotOf(&DriverInterface::Setup), 1u);
    EXPECT_EQ(SlotOf(&DriverInterface::GetDriverWord), 4u);
    EXPECT_EQ(SlotOf(&DriverInterface::Free_ZGX_EnumDevices), 6u);
    EXPECT_EQ(SlotOf(&DriverInterface::SetSettingsBlock), 11u);
    EXPECT_EQ(SlotOf(&DriverInterface::GetSettingsBlock), 12u);
    EXPECT_EQ(SlotOf(&DriverInterface::GetDriverName), 13u);
    EXPECT_EQ(SlotOf(&DriverInterface::GetSetupValue), 23u);
    EXPECT_EQ(SlotOf(&DriverInterface::GetViewProjection), 24u);
    EXPECT_EQ(SlotOf(&DriverInterface::SetCamera), 25u);
    EXPECT_EQ(SlotOf(&DriverInterface::GetCameraCopy), 26u);
    EXPECT_EQ(SlotOf(&DriverInterface::Slot54), 54u);
    EXPECT_EQ(SlotOf(&DriverInterface::CreateObject), 78u);
    EXPECT_EQ(SlotOf(&DriverInterface::BuildVertexBlock), 79u);
    EXPECT_EQ(SlotOf(&DriverInterface::AddRefVertexBlock), 80u);
    EXPECT_EQ(SlotOf(&DriverInterface::ReleaseVertexBlock), 81u);
    EXPECT_EQ(SlotOf(&DriverInterface::CopyDeviceName), 126u);
    EXPECT_EQ(SlotOf(&DriverInterface::Slot177), 177u);
}

}  // namespace
}  // namespace tolm::test
