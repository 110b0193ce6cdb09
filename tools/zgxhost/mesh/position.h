#pragma once
#include <array>

namespace tolm::zgxhost {

// A vertex position as the host stores it: three 32-bit floats.
using Position = std::array<float, 3>;

}  // namespace tolm::zgxhost
