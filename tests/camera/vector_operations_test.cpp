// The vector and matrix operations, linked in directly: double-precision evaluation with one
// rounding per stored value, sums taken in one fixed order (a dot product z first, a matrix
// element over k from 0 up) so that cancellation comes out the same in every build, and
// Normalize's range. Each operand is picked so that any other precision or order changes
// the result.
#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "camera/matrix4.h"
#include "camera/vector3.h"

namespace tolm::test {
namespace {

void ExpectSameBits(const Vector3& actual, const Vector3& expected) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.x), std::bit_cast<std::uint32_t>(expected.x)) << actual.x;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.y), std::bit_cast<std::uint32_t>(expected.y)) << actual.y;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.z), std::bit_cast<std::uint32_t>(expected.z)) << actual.z;
}

TEST(Normalize, ReachesUnitLengthFarOutsideTheSquaredSingleRange) {
    const struct {
        Vector3 v, expected;
    } cases[] = {
        {{0, 0, 3e20f}, {0, 0, 1}},   // squared length 9e40 is beyond single precision
        {{0, 0, 1e-25f}, {0, 0, 1}},  // squared length 1e-50 is below it
        {{3e20f, 0, -4e20f}, {0.6f, 0, -0.8f}},
        {{0, 0, 0}, {0, 0, 0}},  // zero length: unchanged
    };
    for (const auto& [v, expected] : cases) {
        SCOPED_TRACE("(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")");
        Vector3 normalized = v;
        Normalize(normalized);
        EXPECT_NEAR(normalized.x, expected.x, 1e-7);
        EXPECT_NEAR(normalized.y, expected.y, 1e-7);
        EXPECT_NEAR(normalized.z, expected.z, 1e-7);
    }
}

TEST(Normalize, LeavesAZeroOrNaNLengthVectorExactlyAsItWas) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Vector3& v : {Vector3{-0.0f, 0.0f, -0.0f}, Vector3{nan, 1, 2}, Vector3{1e-30f, -1e-40f, nan}}) {
        Vector3 unchanged = v;
        Normalize(unchanged);
        ExpectSameBits(unchanged, v);
    }
}

TEST(Dot, SumsZThenYThenXInDoublePrecision) {
    // z·z' = 2^60 and y·y' = -2^60 cancel first; any other order loses the 1 in double.
    EXPECT_EQ(Dot({1, 0x1p30f, 0x1p30f}, {1, -0x1p30f, 0x1p30f}), 1.0f);
    // 2^24 + 1 is exact in double, not in single.
    EXPECT_EQ(Dot({-0x1p12f, 1, 0x1p12f}, {0x1p12f, 1, 0x1p12f}), 1.0f);
}

TEST(Cross, EachComponentIsOneRoundingOfTheExactDifference) {
    // y·z' = 1 + 2^-22 + 2^-46 and z·y' = 1 + 2^-22: only double precision keeps the 2^-46.
    const float a = 1 + 0x1p-23f, b = 1 + 0x1p-22f;
    ExpectSameBits(Cross({0, a, b}, {0, 1, a}), {0x1p-46f, 0, 0});
    ExpectSameBits(Cross({a, 0, b}, {1, 0, a}), {0, -0x1p-46f, 0});
    // Handedness: x cross y is z.
    ExpectSameBits(Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
}

Matrix4 Identity() { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }

TEST(MultiplyMatrix, RowsOfTheFirstTimesColumnsOfTheSecond) {
    const Matrix4 a{{{1, 2, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    const Matrix4 b{{{1, 0, 0, 0}, {3, 1, 0, 0}, {0, 0, 1, 0}, {5, 0, 0, 1}}};
    const Matrix4 product = MultiplyMatrix(a, b);
    EXPECT_EQ(product.m[0][0], 7.0f);  // 1·1 + 2·3; b times a would give 1
    EXPECT_EQ(product.m[0][1], 2.0f);
    EXPECT_EQ(product.m[3][0], 5.0f);
    EXPECT_EQ(product.m[1][0], 3.0f);
}

TEST(MultiplyMatrix, AccumulatesFromZeroInColumnOrderInDouble) {
    Matrix4 a = Identity(), b = Identity();
    a.m[0][0] = a.m[0][1] = a.m[0][2] = a.m[0][3] = 1;
    // Column 0: 2^24 + 1 - 2^24 is 1 only in double.
    b.m[0][0] = 0x1p24f;
    b.m[1][0] = 1;
    b.m[2][0] = -0x1p24f;
    // Column 1: (1 + 2^60) - 2^60 is 0 in double; summed last to first it would be 1.
    b.m[0][1] = 1;
    b.m[1][1] = 0x1p60f;
    b.m[2][1] = -0x1p60f;
    const Matrix4 product = MultiplyMatrix(a, b);
    EXPECT_EQ(product.m[0][0], 1.0f);
    EXPECT_EQ(product.m[0][1], 0.0f);
}

TEST(MultiplyMatrix, TermsThatAreAllMinusZeroGivePlusZero) {
    Matrix4 a = Identity();
    for (float& element : a.m[0]) element = -element;  // row 0: -1, -0, -0, -0
    const Matrix4 product = MultiplyMatrix(a, Identity());
    EXPECT_EQ(std::bit_cast<std::uint32_t>(product.m[0][0]), std::bit_cast<std::uint32_t>(-1.0f));
    for (int j = 1; j < 4; ++j) EXPECT_EQ(std::bit_cast<std::uint32_t>(product.m[0][j]), 0u) << "column " << j;
}

}  // namespace
}  // namespace tolm::test
