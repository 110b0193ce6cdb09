#pragma once
// Three-component vectors of the camera math. Each operation works in double precision on
// single-precision operands and rounds once, where it stores a component, so results do not
// depend on how the compiler arranges the sums.

namespace tolm {

struct Vector3 {
    float x, y, z;
};

Vector3 Subtract(const Vector3& a, const Vector3& b);

// Summed as (z + y) + x.
float Dot(const Vector3& a, const Vector3& b);

Vector3 Cross(const Vector3& a, const Vector3& b);

// Scales v to unit length in place; a zero or NaN length leaves v as it is. The length stays
// in double, so components far outside the single-precision square range still normalize.
void Normalize(Vector3& v);

}  // namespace tolm
