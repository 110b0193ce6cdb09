#pragma once
// What the host's two slot interfaces, the driver's and the scene object's, have in common.
// The host calls both by position, so the order of their slots is the binary interface: each
// is written once, one line for each slot, in slot order (driver_slots.h, object_slots.h), and each
// slot's argument count matters as much as its place (the callee pops them). Neither may gain
// a destructor or any other virtual function.
#include <cstdint>

#include "platform/platform.h"

namespace tolm {

// An argument that a slot accepts and ignores; every argument is one 32-bit word.
using Word = std::uint32_t;

}  // namespace tolm
