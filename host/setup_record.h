#pragma once
// The host record that Setup (slot 1) reads: only the word at byte offset 136 is the driver's.
#include <cstddef>
#include <cstdint>

namespace tolm {

struct HostSetupRecord {
    std::uint8_t hostData[136];
    std::uint32_t setupValue;
};

static_assert(sizeof(HostSetupRecord) == 140);
static_assert(offsetof(HostSetupRecord, setupValue) == 136);

}  // namespace tolm
