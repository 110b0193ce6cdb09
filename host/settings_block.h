#pragma once
// The block that slots 11 and 12 store and hand back.
#include <cstdint>

namespace tolm {

// Forty bytes that the driver stores and hands back without looking inside.
struct SettingsBlock {
    std::uint32_t words[10];
};
static_assert(sizeof(SettingsBlock) == 40);

}  // namespace tolm
