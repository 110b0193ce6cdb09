#pragma once
// The module's two exports, C linkage, cdecl: ZGX_CreateDriver at ordinal 1 and
// ZGX_DeleteDriver at ordinal 2.

namespace tolm {
class DriverInterface;
}

extern "C" {

// The one driver, made on first use; null when there is no memory for it.
tolm::DriverInterface* ZGX_CreateDriver();
// Frees the driver only when *driverVariable holds the live one; nulls *driverVariable always.
void ZGX_DeleteDriver(tolm::DriverInterface** driverVariable);

using ZGX_CreateDriverFn = tolm::DriverInterface* (*)();
using ZGX_DeleteDriverFn = void (*)(tolm::DriverInterface**);
}
