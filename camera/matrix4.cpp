/*
 * Forms a 4x4 product in a local matrix, so assigning the result back to either operand is well
 * defined.
 */
#include "camera/matrix4.h"

namespace tolm {

Matrix4 MultiplyMatrix(const Matrix4& a, const Matrix4& b) {
    Matrix4 product;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += static_cast<double>(a.m[i][k]) * b.m[k][j];
            product.m[i][j] = static_cast<float>(sum);
        }
    }
    return product;
}

}  // namespace tolm
