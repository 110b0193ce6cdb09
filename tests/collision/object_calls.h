#pragma once
// The scene object's slots called by position, as the host calls them. Tests never call the
// object through its C++ class: the compiler could bind such a call to the class's own
// definitions instead of the table the module made.
#include <cstdint>

#include "collision/scene_object.h"
#include "host/object_interface.h"
#include "tests/abi/slot_call.h"

namespace tolm::test {

inline constexpr unsigned kDoCommandSlot = 11;

inline std::uint32_t DoCommand(ZGX_obj* object, std::uint32_t code, const void* data) {
    return CallSlot(object, kDoCommandSlot, {code, Word(data)}).eax;
}

inline void Release(ZGX_obj* object) { DoCommand(object, CMD_RELEASE, nullptr); }

}  // namespace tolm::test
