#pragma once
// Whether a face's triangles cover it exactly once, as far as areas can tell: the test that
// decides whether a triangulation of a face stands.
#include <cstdint>
#include <span>

namespace tolm::zgxhost {

// The polygon's corners in its plane (x, y), counter-clockwise, and triangles of its corner
// numbers, three each. True when the triangles' areas, each taken as positive whatever its
// winding, add up to the polygon's, within the rounding of the sums: a triangle that folds
// back, overlaps another or reaches outside adds area; one missing leaves too little.
bool CoversOnce(std::span<const double> x, std::span<const double> y, std::span<const std::uint32_t> triangles);

}  // namespace tolm::zgxhost
