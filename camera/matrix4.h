#pragma once
// Arithmetic on the host's matrix record, which the camera computes in place.
#include "host/matrix4.h"

namespace tolm {

// Each element is accumulated in double from 0, in column order, and rounded once. Starting
// from +0 makes an element whose terms are all -0 come out +0.
Matrix4 MultiplyMatrix(const Matrix4& a, const Matrix4& b);

}  // namespace tolm
