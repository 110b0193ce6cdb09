#include "collision/live_driver.h"

namespace tolm {

DriverInterface* theDriver;

}  // namespace tolm
