#include "platform/floating_point_guard.h"

namespace tolm {
namespace {

// All six exceptions masked, 64-bit precision, round to nearest.
constexpr std::uint16_t kX87Control = 0x037F;
// All six exceptions masked, round to nearest, no flush-to-zero, no denormals-are-zero.
constexpr std::uint32_t kMxcsr = 0x1F80;

// x87 status word bits: the six exception flags; the error summary, set while an unmasked
// flag is; and all that fnclex clears (the flags, stack fault, error summary and busy).
constexpr std::uint16_t kX87Flags = 0x003F;
constexpr std::uint16_t kX87ErrorSummary = 0x0080;
constexpr std::uint16_t kClearedByFnclex = 0x80FF;

// fnstenv and fldenv are slow microcoded instructions (about 35 ns each here, a tenth of
// SetCamera together), so the words are saved and restored one by one and the whole
// environment only where nothing else will do. The "memory" clobbers keep the compiler from
// moving the guarded loads and stores across the switches.

void LoadX87Control(const std::uint16_t& control) { asm volatile("fldcw %0" : : "m"(control) : "memory"); }

void ClearX87Flags() { asm volatile("fnclex" : : : "memory"); }

std::uint16_t X87Status() {
    std::uint16_t status;
    asm volatile("fnstsw %0" : "=m"(status) : : "memory");
    return status;
}

// Puts the status word into the current environment: only fldenv sets the condition codes and
// flags to chosen values.
void LoadX87Status(std::uint16_t status) {
    std::uint32_t environment[7];
    asm volatile("fnstenv %0" : "=m"(environment) : : "memory");
    environment[1] = (environment[1] & 0xFFFF0000u) | status;
    asm volatile("fldenv %0" : : "m"(environment) : "memory");
}

}  // namespace

FloatingPointGuard::FloatingPointGuard() {
    asm volatile(
        "fnstcw %0\n\t"
        "fnstsw %1\n\t"
        "stmxcsr %2"
        : "=m"(x87Control_), "=m"(x87Status_), "=m"(mxcsr_)
        :
        : "memory");
    // A pending exception (a flag that the caller's control word unmasks) must still fire at
    // the caller's next x87 instruction and name the caller's instruction to its handler:
    // that needs the whole environment, and fnstenv also masks every exception before the
    // flags are cleared.
    exceptionPending_ = (x87Status_ & kX87ErrorSummary) != 0 || (x87Status_ & ~x87Control_ & kX87Flags) != 0;
    if (exceptionPending_) asm volatile("fnstenv %0" : "=m"(x87Environment_) : : "memory");
    if ((x87Status_ & kClearedByFnclex) != 0) ClearX87Flags();
    if (x87Control_ != kX87Control) LoadX87Control(kX87Control);
    if (mxcsr_ != kMxcsr) asm volatile("ldmxcsr %0" : : "m"(kMxcsr) : "memory");
}

FloatingPointGuard::~FloatingPointGuard() {
    asm volatile("ldmxcsr %0" : : "m"(mxcsr_) : "memory");
    if (exceptionPending_) {
        asm volatile("fldenv %0" : : "m"(x87Environment_) : "memory");
        return;
    }
    // Mostly the guarded code leaves the status word as the caller had it, or adds flags to
    // a caller that had none. The control word goes back last, over the caller's own flags,
    // none of which it unmasks.
    const std::uint16_t status = X87Status();
    if (status != x87Status_) {
        if ((status & ~kClearedByFnclex) == x87Status_) {
            ClearX87Flags();
        } else {
            LoadX87Status(x87Status_);
        }
    }
    if (x87Control_ != kX87Control) LoadX87Control(x87Control_);
}

}  // namespace tolm
