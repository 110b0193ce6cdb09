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

inline SlotOutcome CallSlot(void* object, unsigned slot, const std::vector<std::uint32_t>& args,
                            bool returnsFloat = false) {
    SlotCall call{SlotFunction(object, slot), object, args.data(),
                  static_cast<std::uint32_t>(args.size()), returnsFloat ? 1u : 0u};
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
