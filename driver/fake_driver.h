#pragma once
// The module's one driver. Almost every slot answers with a constant, written on its line of
// the slot list (host/driver_slots.h); the few that do work are defined in fake_driver.cpp and
// in the camera and collision code.
#include <cstdint>
#include <type_traits>

#include "host/driver_interface.h"

namespace tolm {

// Not final: the tracing build's driver is a FakeDriver whose slots log each call.
class FakeDriver : public DriverInterface {
public:
    TOLM_DRIVER_SLOTS(TOLM_SLOT_IMPLEMENTATION)

private:
    std::uint32_t driverWord = 0;
};

// The object is given back without running any code of its own.
static_assert(std::is_trivially_destructible_v<FakeDriver>);
static_assert(sizeof(FakeDriver) == 8, "table pointer and driverWord, nothing else");

}  // namespace tolm
