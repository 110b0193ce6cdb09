#pragma once
// The one live driver, as the scene objects' teardown reaches it.

namespace tolm {

class DriverInterface;

// Null when there is none. Written only by the two exports; the teardown gives vertex
// blocks back through its slot 81, as the host would.
extern DriverInterface* theDriver;

}  // namespace tolm
