#pragma once
// What Setup and SetSettingsBlock keep for the host to read back. Module-wide rather than
// members of the driver: a host that deletes and re-creates the driver still gets back what
// it stored.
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
