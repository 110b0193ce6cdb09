#include "camera/floating_point_guard.h"

namespace tolm {
namespace {

// All six exceptions masked, 64-bit precision, round to nearest.
constexpr std::uint16_t kX87Control = 0x037F;
// All six exceptions masked, round to nearest, no flush-to-zero, no denormals-are-zero.
constexpr std::uint32_t kMxcsr = 0x1F80;

}  // namespace

// The "memory" clobbers keep the compiler from moving the guarded loads and stores across
// the switch.
FloatingPointGuard::FloatingPointGuard() {
    // fnstenv also masks every x87 exception; clearing the flags leaves nothing the caller
    // raised pending for a waiting x87 instruction of the C library.
    asm volatile("fnstenv %0\n\t"
                 "fnclex\n\t"
                 "fldcw %1"
                 : "=m"(x87Environment_)
                 : "m"(kX87Control)
                 : "memory");
    asm volatile("stmxcsr %0\n\t"
                 "ldmxcsr %1"
                 : "=m"(mxcsr_)
                 : "m"(kMxcsr)
                 : "memory");
}

FloatingPointGuard::~FloatingPointGuard() {
    asm volatile("ldmxcsr %0" : : "m"(mxcsr_) : "memory");
    asm volatile("fldenv %0" : : "m"(x87Environment_) : "memory");
}

}  // namespace tolm
