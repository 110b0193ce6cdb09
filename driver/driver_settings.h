#pragma once
// What Setup and SetSettingsBlock keep for the host to read back. Module-wide rather than
// members of the driver: a host that deletes and re-creates the driver still gets back what
// it stored.
#include <cstdint>

#include "host/settings_block.h"

namespace tolm {

extern std::uint32_t setupValue;
extern SettingsBlock settingsBlock;

}  // namespace tolm
