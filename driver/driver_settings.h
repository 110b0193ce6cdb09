#pragma once
// Values that the host hands the driver to keep. They belong to the module, not to the
// driver object, so a driver made after a delete answers with what the last one kept.
#include <cstdint>

namespace tolm {

// Forty bytes that the driver stores and hands back without looking inside.
struct SettingsBlock {
    std::uint32_t words[10];
};
static_assert(sizeof(SettingsBlock) == 40);

extern std::uint32_t setupValue;
extern SettingsBlock settingsBlock;

}  // namespace tolm
