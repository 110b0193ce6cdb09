#pragma once
// The floating-point state of a host's thread when it calls the driver: every exception
// masked, round to nearest, no condition codes, and the precision flag that its own arithmetic
// raised set in both units. The guard's cost depends on the caller's state, so the camera
// cases fix it.

namespace tolm::bench {

void LoadHostFloatingPointState();

}  // namespace tolm::bench
