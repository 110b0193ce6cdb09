#pragma once
// The host's 3D driver interface, called by position (see slot_conventions.h); its slots are
// those of the list in driver_slots.h.
#include "host/driver_slots.h"

namespace tolm {

class DriverInterface {
public:
    TOLM_DRIVER_SLOTS(TOLM_SLOT_INTERFACE)

protected:
    // Never destroyed through the interface: ZGX_DeleteDriver frees the object directly.
    ~DriverInterface() = default;
};

}  // namespace tolm
