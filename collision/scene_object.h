#pragma once
// The host's scene objects, made by the driver.

namespace tolm {

class ZGX_obj;

// A new object with all its words cleared, or null when the module's allocator has no
// memory for it.
ZGX_obj* CreateObject();

}  // namespace tolm
