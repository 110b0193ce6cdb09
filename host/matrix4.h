#pragma once
// The matrix the host reads back through slot 24, in place: sixteen floats, row-major, for
// row vectors. A point is the row (x, y, z, 1) times it, so row 3 carries the translation.

namespace tolm {

struct Matrix4 {
    float m[4][4];
};
static_assert(sizeof(Matrix4) == 64);

}  // namespace tolm
