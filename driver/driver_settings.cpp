/*
 * Single definitions of the two module-wide values; setupValue starts at zero.
 */
#include "driver/driver_settings.h"

namespace tolm {

std::uint32_t setupValue;
SettingsBlock settingsBlock;

}  // namespace tolm
