#pragma once
// A port of the earcut triangulator for one outline without holes: ear clipping with the ears'
// neighbourhoods found through a z-order curve, and its passes for outlines that are not simple.
// One of the triangulation benchmark's anchors; nothing in zgxhost uses it.
#include <cstdint>
#include <vector>

namespace tolm::bench {

// Appends the triangles, three corner numbers each, of the polygon with corners (x[i], y[i]).
// Corners in line with their neighbours are dropped, so there may be fewer than n - 2.
void Earcut(const std::vector<double>& x, const std::vector<double>& y, std::vector<std::uint32_t>& triangles);

}  // namespace tolm::bench
