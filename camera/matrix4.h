#pragma once

namespace tolm {

// Sixteen floats, row-major, for row vectors: a point is the row (x, y, z, 1) times it, so
// row 3 carries the translation.
struct Matrix4 {
    float m[4][4];
};
static_assert(sizeof(Matrix4) == 64);

// Each element is accumulated in double from 0, in column order, and rounded once. Starting
// from +0 makes an element whose terms are all -0 come out +0.
Matrix4 MultiplyMatrix(const Matrix4& a, const Matrix4& b);

}  // namespace tolm
