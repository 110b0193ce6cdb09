#pragma once
// The module's two exports, bound by the host as host/driver_exports.h says.
#include "host/driver_exports.h"

extern "C" {

// The one driver, made on first use; null when there is no memory for it.
tolm::DriverInterface* ZGX_CreateDriver();
// Frees the driver only when *driverVariable holds the live one; nulls *driverVariable always.
void ZGX_DeleteDriver(tolm::DriverInterface** driverVariable);
}
