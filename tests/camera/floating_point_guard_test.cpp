// The guard around the camera math: fixed settings inside, the caller's exactly afterwards.
#include <gtest/gtest.h>

#include "platform/floating_point_guard.h"
#include "tests/camera/floating_point_state.h"

namespace tolm::test {
namespace {

// 24-bit x87 rounding toward zero with zero-divide and invalid unmasked, and MXCSR rounding
// down with flush-to-zero, zero-divide unmasked; flags of masked exceptions already raised.
FloatingPointState HostileState() {
    return StateWith(0x0C7A, kPrecision | kUnderflow, 0xBD80 | kOverflow | kPrecision);
}

TEST(FloatingPointGuard, InsideEverythingIsMaskedRoundedToNearestAndClear) {
    const FloatingPointState own = CurrentFloatingPointState();
    LoadFloatingPointState(HostileState());
    FloatingPointState inside;
    {
        const FloatingPointGuard guard;
        inside = CurrentFloatingPointState();
    }
    LoadFloatingPointState(own);
    EXPECT_EQ(inside.x87Control, kX87Default);
    EXPECT_EQ(inside.x87Status & 0xBF, 0) << "no flags, no exception summary";
    EXPECT_EQ(inside.mxcsr, kMxcsrDefault);
}

TEST(FloatingPointGuard, RestoresTheCallersWordsAndFlagsAndDropsItsOwn) {
    const FloatingPointState own = CurrentFloatingPointState();
    const FloatingPointState hostile = HostileState();
    LoadFloatingPointState(hostile);
    {
        const FloatingPointGuard guard;
        volatile double zero = 0.0;
        volatile double quotient = 1.0 / zero;  // raises zero-divide in MXCSR
        static_cast<void>(quotient);
        asm volatile("fldz\n\tfldz\n\tfdivp\n\tfstp %%st(0)" : : : "memory");  // invalid on the x87 unit
    }
    const FloatingPointState after = CurrentFloatingPointState();
    LoadFloatingPointState(own);
    EXPECT_EQ(after, hostile);
}

}  // namespace
}  // namespace tolm::test
