#pragma once

namespace tolm {

// Sixteen floats, row-major, for row vectors: a point is the row (x, y, z, 1) times it, so
// row 3 carries the translation.
struct Matrix4 {
    float m[4][4];
};
static_assert(sizeof(Matrix4) == 64);

}  // namespace tolm
