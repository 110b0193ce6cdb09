// Tracing changes nothing that the host can see: the thread's last-error value, the
// floating-point state (the camera's floats and slot 54's answer are formatted on the way
// out), the stack and the callee-saved registers.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "host/camera_desc.h"
#include "platform/platform.h"
#include "tests/abi/slot_call.h"
#include "tests/camera/floating_point_state.h"
#include "tests/trace/traced_module.h"
#include "tools/host_library/recorded_calls.h"

namespace tolm::test {
namespace {

constexpr unsigned kSetCamera = 25, kSlot54 = 54, kCreateObject = 78;

class TracedHostStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.Loaded()) << module.Error();
        driver = module.createDriver();
        ASSERT_NE(driver, nullptr);
        MirvClearRecord();
    }
    void TearDown() override {
        if (driver != nullptr) module.deleteDriver(&driver);
    }

    LoadedModule module{TracedModulePath()};
    DriverInterface* driver = nullptr;
};

float FloatOf(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST_F(TracedHostStateTest, LastErrorIsTheHostsAfterEveryTracedCall) {
    constexpr DWORD kHostsError = 0x2A2A;
    const CameraDesc camera{{3, 2, 1}, 1.5707964f, 2, 10, 2, 0, 0, {0, 0, 1}, {0, 1, 0}, 0};
    struct Call {
        unsigned slot;
        std::vector<std::uint32_t> args;
    };
    for (const Call& call : {Call{2, {}}, Call{36, {1, 2, 3}}, Call{kSetCamera, {Word(&camera)}}}) {
        SetLastError(kHostsError);
        CallSlot(driver, call.slot, call.args, call.slot == kSlot54);
        EXPECT_EQ(GetLastError(), kHostsError) << "slot " << call.slot;
    }
}

// Bit patterns that a careless conversion would load onto the x87 unit and so raise a flag:
// signalling NaNs, denormals, infinities.
CameraDesc HostileCamera() {
    CameraDesc camera{};
    camera.position = {FloatOf(0x7FA00000), FloatOf(0x00000001), FloatOf(0x80000000)};
    camera.direction = {FloatOf(0x7F800000), FloatOf(0xFF800001), FloatOf(0x807FFFFF)};
    camera.fieldOfView = FloatOf(0x00400000);
    camera.up = {0, 1, 0};
    return camera;
}

TEST_F(TracedHostStateTest, FormattingFloatsLeavesTheHostsFloatingPointStateAsItWas) {
    const CameraDesc camera = HostileCamera();
    // 24-bit x87 precision, invalid, zero-divide and overflow unmasked in both units (denormal
    // too in the x87 unit), flags of masked ones raised; then directed rounding, denormals
    // flushed, everything masked and every flag raised.
    const FloatingPointState states[] = {
        StateWith(0x0070, kUnderflow | kPrecision, 0x1900 | 0x30),
        StateWith(0x0A7F, 0x3F, 0x1F80 | 0x6000 | 0x8000 | 0x40 | 0x3F),
    };
    for (const FloatingPointState& state : states) {
        SCOPED_TRACE(::testing::Message() << "under " << state);
        for (unsigned slot : {kSetCamera, kSlot54}) {
            const std::vector<std::uint32_t> args =
                slot == kSetCamera ? std::vector<std::uint32_t>{Word(&camera)} : std::vector<std::uint32_t>{1, 2, 3};
            // Nothing but the call runs under the host's state.
            const FloatingPointState own = CurrentFloatingPointState();
            LoadFloatingPointState(state);
            const FloatingPointState before = CurrentFloatingPointState();
            const SlotOutcome outcome = CallSlot(driver, slot, args, slot == kSlot54);
            const FloatingPointState after = CurrentFloatingPointState();
            LoadFloatingPointState(own);
            EXPECT_EQ(after, before) << "slot " << slot;
            EXPECT_EQ(outcome.x87Top, 0u) << "slot " << slot;
            EXPECT_EQ(outcome.stackDelta, 0) << "slot " << slot;
            EXPECT_EQ(outcome.calleeSavedIntact, 1u) << "slot " << slot;
            if (slot == kSlot54) {
                EXPECT_EQ(outcome.floatResult, 10.0f);
            }
        }
    }
}

}  // namespace
}  // namespace tolm::test
