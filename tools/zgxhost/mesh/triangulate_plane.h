#pragma once
// A face's corners in the plane of its Newell normal, wound counter-clockwise there whatever
// their winding in space.
#include <cstdint>
#include <span>
#include <vector>

#include "tools/zgxhost/mesh/position.h"

namespace tolm::zgxhost {

// Fills x and y with the corners' coordinates in the plane, relative to the first corner.
void ProjectFace(const std::vector<Position>& positions, std::span<const std::uint32_t> corners, std::vector<double>& x,
                 std::vector<double>& y);

}  // namespace tolm::zgxhost
