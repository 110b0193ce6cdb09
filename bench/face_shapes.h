#pragma once
// Faces of many corners, each a simple polygon counter-clockwise in the plane z = 0, shaped to
// find a triangulator's worst case.
#include <cstdint>
#include <vector>

#include "tools/zgxhost/mesh/position.h"

namespace tolm::bench {

using Face = std::vector<zgxhost::Position>;

// Long thin triangular teeth on a base.
Face Zigzag(std::uint32_t corners);
// A square wave on a base strip: narrow teeth whose sides are parallel.
Face Comb(std::uint32_t corners);
// A square with a quarter of the corners along each side, all but four of them in line.
Face SampledSquare(std::uint32_t corners);
// Every other corner pulled in to a random radius: a hedgehog of long thin spikes.
Face Star(std::uint32_t corners);
// A strip wound twenty times around: every corner of its inner side is reflex.
Face Spiral(std::uint32_t corners);
// The outline of a random tree of corridors on a grid, every corner moved a little at random.
Face RandomOutline(std::uint32_t corners);

}  // namespace tolm::bench
