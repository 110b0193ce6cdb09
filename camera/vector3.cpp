/*
 * Supplies the vector steps from which the view axes are built; Normalize alone changes its
 * argument, while the others return new values.
 */
#include "camera/vector3.h"

#include <cmath>

namespace tolm {

Vector3 Subtract(const Vector3& a, const Vector3& b) {
    return {static_cast<float>(static_cast<double>(a.x) - b.x), static_cast<float>(static_cast<double>(a.y) - b.y),
            static_cast<float>(static_cast<double>(a.z) - b.z)};
}

float Dot(const Vector3& a, const Vector3& b) {
    const double zy = static_cast<double>(a.z) * b.z + static_cast<double>(a.y) * b.y;
    return static_cast<float>(zy + static_cast<double>(a.x) * b.x);
}

Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {static_cast<float>(static_cast<double>(a.y) * b.z - static_cast<double>(a.z) * b.y),
            static_cast<float>(static_cast<double>(a.z) * b.x - static_cast<double>(a.x) * b.z),
            static_cast<float>(static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x)};
}

void Normalize(Vector3& v) {
    const double x = v.x, y = v.y, z = v.z;
    const double length = std::sqrt((x * x + y * y) + z * z);
    // Negated so that a NaN length, for which every ordered comparison is false, also returns
    // here; testing length <= 0.0 would let it through.
    if (!(length > 0.0)) return;
    // An infinite component makes the reciprocal 0, and infinity times 0 turns that component into
    // NaN.
    const double reciprocal = 1.0 / length;
    v = {static_cast<float>(x * reciprocal), static_cast<float>(y * reciprocal), static_cast<float>(z * reciprocal)};
}

}  // namespace tolm
