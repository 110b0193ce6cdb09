#pragma once
// A face's corners in the plane of its Newell normal, wound counter-clockwise there whatever
// their winding in space.
#include <cstdint>
#include <span>
#include <vector>

#include "tools/zgxhost/mesh/position.h"

namespace tolm::zgxhost {

// A corner on the plane's two axes as the file gives it: floats, exact, half the size of a pair
// of doubles for the sweep, which reads them many times and in random order.
struct PlaneCorner {
    float x, y;
};

// Fills x and y with the corners' coordinates in the plane, relative to the first corner (for
// sums of areas, which need the precision), and `exact` with the same coordinates unmoved.
void ProjectFace(const std::vector<Position>& positions, std::span<const std::uint32_t> corners, std::vector<double>& x,
                 std::vector<double>& y, std::vector<PlaneCorner>& exact);

}  // namespace tolm::zgxhost
