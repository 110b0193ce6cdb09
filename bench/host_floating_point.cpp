#include "bench/host_floating_point.h"

#include <cstdint>

namespace tolm::bench {

void LoadHostFloatingPointState(ConditionCodes codes) {
    constexpr std::uint32_t kControl = 0x037F;  // all masked, 64-bit, to nearest
    constexpr std::uint32_t kPrecisionFlag = 0x0020;
    constexpr std::uint32_t kConditionCodes = 0x4700;  // C3, C2, C1 and C0
    constexpr std::uint32_t kMxcsr = 0x1F80 | kPrecisionFlag;
    std::uint32_t environment[7];
    asm volatile("fnstenv %0" : "=m"(environment) : : "memory");
    environment[0] = (environment[0] & 0xFFFF0000u) | kControl;
    // The stack top stays.
    environment[1] =
        (environment[1] & 0xFFFF3800u) | kPrecisionFlag | (codes == ConditionCodes::Set ? kConditionCodes : 0);
    asm volatile("fldenv %0" : : "m"(environment) : "memory");
    asm volatile("ldmxcsr %0" : : "m"(kMxcsr) : "memory");
}

}  // namespace tolm::bench
