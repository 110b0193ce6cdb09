#pragma once
// The sweep tessellator of the system's GLU library, asked for triangles only: one of the
// triangulation benchmark's anchors; nothing in zgxhost uses it.
#include <cstdint>
#include <vector>

namespace tolm::bench {

// Appends the triangles, three corner numbers each, of the polygon with corners (x[i], y[i]).
// Returns false when the tessellator reported an error.
bool GluTriangles(const std::vector<double>& x, const std::vector<double>& y, std::vector<std::uint32_t>& triangles);

}  // namespace tolm::bench
