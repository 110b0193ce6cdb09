#pragma once
// Floating-point work on the host's thread (the camera math, the tracing build's float text)
// must give the same bits whatever the host did to the thread's x87 unit and MXCSR, and leave
// them as they were: hosts switch the x87 unit to 24-bit precision or unmask exceptions for
// their own reasons, and the C library's tan, atan and float conversions may run on the x87 unit.
#include <cstdint>

namespace tolm {

// While it lives: every exception masked, round to nearest, full x87 precision, no flushing
// of denormals, flags clear. On destruction the caller's x87 control word and status word
// (flags, condition codes, stack top) and MXCSR come back exactly; flags raised meanwhile are
// dropped. The x87 instruction and operand pointers come back too when the caller has an
// exception pending, the only time a handler reads them.
class FloatingPointGuard {
public:
    FloatingPointGuard();
    ~FloatingPointGuard();
    FloatingPointGuard(const FloatingPointGuard&) = delete;
    FloatingPointGuard& operator=(const FloatingPointGuard&) = delete;

private:
    std::uint16_t x87Control_;
    std::uint16_t x87Status_;
    std::uint32_t mxcsr_;
    bool exceptionPending_;
    std::uint32_t x87Environment_[7];  // the 28-byte protected-mode layout of fnstenv
};

}  // namespace tolm
