#pragma once
// Areas of faces and of triangles, measured in each face's own plane: the plane of its Newell
// normal, which fits a polygon whatever its shape and winding, even one slightly bent.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tools/zgxhost/mesh/position.h"

namespace tolm::zgxhost {

using Vector3 = std::array<double, 3>;

// Twice the face's area times its unit normal, for the corners (vertex numbers) in order.
Vector3 NewellVector(const std::vector<Position>& positions, std::span<const std::uint32_t> corners);

double Length(const Vector3& v);

// Twice the area of triangle abc projected onto the plane with unit normal `normal`: positive
// when abc turns the way the normal says, negative when it turns the other way.
double ProjectedDoubleArea(const Position& a, const Position& b, const Position& c, const Vector3& normal);

// The unit normal of a Newell vector; zero for a face without area.
Vector3 UnitNormal(const Vector3& newell);

}  // namespace tolm::zgxhost
