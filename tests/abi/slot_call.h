#pragma once
// Calling an object's slots by position, as the host does, and seeing what the call did to
// the caller's stack and registers.
#include <cstdint>
#include <initializer_list>
#include <vector>

struct SlotCall {
    const void* function;
    void* self;
    const std::uint32_t* args;
    std::uint32_t argCount;
    std::uint32_t returnsFloat;
    std::uint32_t espModulo16;  // ESP mod 16 at the call instruction
};

struct SlotOutcome {
    std::uint32_t eax;
    std::int32_t stackDelta;  // 0 when the callee popped exactly the arguments pushed
    float floatResult;
    std::uint32_t calleeSavedIntact;
    std::uint32_t x87Top;  // 0 when the x87 register stack is left empty
};

extern "C" void tolm_call_slot(const SlotCall* call, SlotOutcome* outcome);

namespace tolm::test {

inline const void* SlotFunction(const void* object, unsigned slot) {
    const void* const* table = *static_cast<const void* const* const*>(object);
    return table[slot];
}

// What ESP mod 16 may be at a host's call: the host's compiler promises 4-byte alignment only.
inline constexpr std::uint32_t kHostStackAlignments[] = {0, 4, 8, 12};

// GCC's AddressSanitizer maps each stack frame to its shadow in 8-byte units from the frame's
// own address and never realigns a frame: a sanitized frame entered at ESP mod 8 = 4 gets a
// shifted shadow and reports errors that are not there. The Windows build and the native
// build under valgrind take every alignment.
inline bool SanitizerCanRunCallAt([[maybe_unused]] std::uint32_t espModulo16) {
#if defined(__SANITIZE_ADDRESS__)
    return espModulo16 % 8 == 0;
#else
    return true;
#endif
}

inline SlotOutcome CallSlot(void* object, unsigned slot, const std::vector<std::uint32_t>& args,
                            bool returnsFloat = false, std::uint32_t espModulo16 = 0) {
    SlotCall call{SlotFunction(object, slot), object,     args.data(), static_cast<std::uint32_t>(args.size()),
                  returnsFloat ? 1u : 0u,     espModulo16};
    SlotOutcome outcome{};
    tolm_call_slot(&call, &outcome);
    return outcome;
}

inline std::uint32_t Word(const void* pointer) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

template <typename T>
T* Pointer(std::uint32_t word) {
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(word));
}

}  // namespace tolm::test
