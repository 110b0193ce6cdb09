#pragma once
// The host's interface to its scene objects, called by position (see slot_conventions.h); its
// slots are those of the list in object_slots.h.
#include <cstdint>

#include "host/object_slots.h"

namespace tolm {

// The codes of DoCommand that do something; every other code is ignored.
inline constexpr std::uint32_t CMD_RELEASE = 1;
inline constexpr std::uint32_t CMD_GET_BLOCK_DATA = 25;

class ObjectInterface {
public:
    TOLM_OBJECT_SLOTS(TOLM_SLOT_INTERFACE)

protected:
    // Never destroyed through the interface: the release command frees the object itself.
    ~ObjectInterface() = default;
};

}  // namespace tolm
