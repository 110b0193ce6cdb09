// The two factors of the product for the reference cameras, each element to six digits, so
// that a wrong product points at its factor: the view in the mirrored frame, and the
// projection.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "camera/camera_matrices.h"
#include "tests/camera/camera_examples.h"

namespace tolm::test {
namespace {

// The factors may hold -0 where the product never does, so zeros compare by value here.
void ExpectSixDigitValues(const Matrix4& actual, const Matrix4& reference) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const float value = reference.m[i][j];
            const double tolerance = value == 0.0f ? 0.0 : SixDigitTolerance(value);
            EXPECT_NEAR(actual.m[i][j], value, tolerance) << "element [" << i << "][" << j << "]";
        }
    }
}

TEST(ViewMatrix, AxesInColumnsAndTheMirroredEyeInRowThree) {
    {
        SCOPED_TRACE("axis-aligned: eye (-3, 2, 1), axes along the frame's own");
        ExpectSixDigitValues(ViewMatrix(kAxisAlignedCamera),
                             {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {3, -2, -1, 1}}});
    }
    {
        SCOPED_TRACE("oblique: unit axes X, Y and Z in columns 0 to 2");
        ExpectSixDigitValues(ViewMatrix(kObliqueCamera), {{{0.894427f, -0.0975900f, -0.436436f, 0},
                                                           {0, 0.975900f, -0.218218f, 0},
                                                           {0.447214f, 0.195180f, 0.872872f, 0},
                                                           {-0.447214f, -2.63493f, -2.61861f, 1}}});
    }
}

TEST(Projection, ScalesFromTheFieldOfViewAndDepthFromTheTwoPlanes) {
    {
        SCOPED_TRACE("axis-aligned: ys 2, xs 1, Q 1.25");
        ExpectSixDigitValues(Projection(kAxisAlignedCamera),
                             {{{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1.25f, 1}, {0, 0, -2.5f, 0}}});
    }
    {
        SCOPED_TRACE("oblique: ys 2.33871, xs 1.46170, Q 1.00503");
        ExpectSixDigitValues(Projection(kObliqueCamera),
                             {{{1.46170f, 0, 0, 0}, {0, 2.33871f, 0, 0}, {0, 0, 1.00503f, 1}, {0, 0, -0.502513f, 0}}});
    }
}

}  // namespace
}  // namespace tolm::test
