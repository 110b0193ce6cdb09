// The guard's way back, for callers in each kind of state around guarded code that leaves
// each kind of trace: the caller's words come back whole every time, and with an exception
// pending its whole environment does.
#include <array>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/floating_point_guard.h"
#include "tests/camera/floating_point_state.h"

namespace tolm::test {
namespace {

constexpr std::uint16_t kC3 = 0x4000, kC1 = 0x0200;

struct Caller {
    std::string name;
    FloatingPointState state;
};

std::array<Caller, 5> Callers() {
    FloatingPointState conditionCodes = StateWith(kX87Default, kPrecision, kMxcsrDefault | kPrecision);
    conditionCodes.x87Status |= kC3 | kC1;
    return {{
        {"defaults, no flags", StateWith(kX87Default, 0, kMxcsrDefault)},
        {"defaults, precision flags", StateWith(kX87Default, kPrecision, kMxcsrDefault | kPrecision)},
        {"53-bit x87, precision flags", StateWith(0x027F, kPrecision, kMxcsrDefault | kPrecision)},
        {"condition codes C3 and C1 set", conditionCodes},
        // 24-bit rounding toward zero with invalid and zero-divide unmasked; flush-to-zero.
        {"hostile", StateWith(0x0C7A, kPrecision | kUnderflow, 0xBD80 | kOverflow | kPrecision)},
    }};
}

void Nothing() {}

// What the camera math does on both units: precision lost, and x87 rounding noted in C1.
void InexactDivisions() {
    const double three = 3;
    double third;
    asm volatile("fld1\n\tfdivl %1\n\tfstpl %0" : "=m"(third) : "m"(three) : "memory");
    volatile double one = 1, divisor = 3;
    volatile double quotient = one / divisor;
    static_cast<void>(quotient);
}

// Invalid on the x87 unit with every condition code rewritten by fxam, zero-divide in MXCSR.
void InvalidAndConditionCodes() {
    asm volatile("fldz\n\tfldz\n\tfdivp\n\tfxam\n\tfstp %%st(0)" : : : "memory");
    volatile double one = 1, zero = 0;
    volatile double quotient = one / zero;
    static_cast<void>(quotient);
}

struct Guarded {
    std::string name;
    void (*run)();
};

const Guarded kGuarded[] = {
    {"nothing", Nothing},
    {"inexact divisions", InexactDivisions},
    {"invalid and condition codes", InvalidAndConditionCodes},
};

TEST(FloatingPointGuardRestore, EveryCallerGetsItsWordsBackWhateverRanInside) {
    const FloatingPointState own = CurrentFloatingPointState();
    for (const Caller& caller : Callers()) {
        for (const Guarded& guarded : kGuarded) {
            SCOPED_TRACE(caller.name + ", around " + guarded.name);
            LoadFloatingPointState(caller.state);
            const FloatingPointState before = CurrentFloatingPointState();
            {
                const FloatingPointGuard guard;
                guarded.run();
            }
            const FloatingPointState after = CurrentFloatingPointState();
            LoadFloatingPointState(own);
            EXPECT_EQ(after, before);
        }
    }
}

using X87Environment = std::array<std::uint32_t, 7>;

// fnstenv masks every exception once it has stored, so the stored image is loaded again.
X87Environment CurrentEnvironment() {
    X87Environment environment;
    asm volatile("fnstenv %0\n\tfldenv %0" : "=m"(environment) : : "memory");
    return environment;
}

TEST(FloatingPointGuardRestore, PendingExceptionComesBackWithTheWholeEnvironment) {
    const FloatingPointState own = CurrentFloatingPointState();
    // Zero-divide unmasked and its flag raised, error summary and busy set: the caller's next
    // waiting x87 instruction would fault. Nothing before the guard's end may wait.
    FloatingPointState pending = StateWith(kX87Default & ~kZeroDivide, kZeroDivide, kMxcsrDefault);
    pending.x87Status |= 0x8080;
    for (const Guarded& guarded : kGuarded) {
        SCOPED_TRACE("around " + guarded.name);
        LoadFloatingPointState(pending);
        const X87Environment before = CurrentEnvironment();
        {
            const FloatingPointGuard guard;
            guarded.run();
        }
        const X87Environment after = CurrentEnvironment();
        LoadFloatingPointState(own);
        EXPECT_EQ(after, before) << "control, status, tags and the instruction and operand pointers";
    }
}

}  // namespace
}  // namespace tolm::test
