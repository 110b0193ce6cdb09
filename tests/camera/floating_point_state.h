#pragma once
// Reading and setting the thread's x87 control and status words and MXCSR, to call the
// module under the settings a host may have made and see what the call left behind.
#include <cstdint>
#include <ostream>

namespace tolm::test {

struct FloatingPointState {
    std::uint16_t x87Control;
    std::uint16_t x87Status;
    std::uint32_t mxcsr;
    bool operator==(const FloatingPointState&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const FloatingPointState& state) {
    return out << std::hex << "{x87 control 0x" << state.x87Control << ", x87 status 0x" << state.x87Status
               << ", MXCSR 0x" << state.mxcsr << "}" << std::dec;
}

// x87 control words: exception masks in bits 0-5, precision in 8-9, rounding in 10-11.
inline constexpr std::uint16_t kX87Default = 0x037F;  // all masked, 64-bit, to nearest
// MXCSR: flags in bits 0-5, denormals-are-zero 6, masks 7-12, rounding 13-14, flush-to-zero 15.
inline constexpr std::uint32_t kMxcsrDefault = 0x1F80;  // all masked, to nearest
// The sticky flags shared by both: invalid, denormal, zero-divide, overflow, underflow, precision.
inline constexpr std::uint16_t kInvalid = 0x01, kDenormal = 0x02, kZeroDivide = 0x04, kOverflow = 0x08,
                               kUnderflow = 0x10, kPrecision = 0x20;

inline FloatingPointState CurrentFloatingPointState() {
    FloatingPointState state{};
    asm volatile("fnstcw %0" : "=m"(state.x87Control));
    asm volatile("fnstsw %0" : "=m"(state.x87Status));
    asm volatile("stmxcsr %0" : "=m"(state.mxcsr));
    return state;
}

// Loads both words whole. An x87 flag set under an unmasked exception would raise at the next
// x87 instruction, so a state should carry x87 flags of masked exceptions only.
inline void LoadFloatingPointState(const FloatingPointState& state) {
    std::uint32_t environment[7];
    asm volatile("fnstenv %0" : "=m"(environment));
    environment[0] = (environment[0] & 0xFFFF0000u) | state.x87Control;
    environment[1] = (environment[1] & 0xFFFF0000u) | state.x87Status;
    asm volatile("fldenv %0" : : "m"(environment) : "memory");
    asm volatile("ldmxcsr %0" : : "m"(state.mxcsr) : "memory");
}

// A state with the given control words and sticky flags; the x87 stack top and condition
// codes stay as they are now.
inline FloatingPointState StateWith(std::uint16_t x87Control, std::uint16_t x87Flags, std::uint32_t mxcsr) {
    const std::uint16_t kept = CurrentFloatingPointState().x87Status & 0x7F00;
    return {x87Control, static_cast<std::uint16_t>(kept | x87Flags), mxcsr};
}

}  // namespace tolm::test
