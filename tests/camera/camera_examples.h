#pragma once
// Two reference cameras with their products, written to six significant digits, and the
// comparison of a computed product with such a reference.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "camera/matrix4.h"
#include "host/camera_desc.h"

namespace tolm::test {

// Looking along host +z from (3, 2, 1), 90 degrees wide, twice as wide as high. The view's
// axes lie along the host's, so the product holds short exact numbers and the mirrored x
// shows plainly: the -1 in row 0 and the 3 in row 3.
inline constexpr CameraDesc kAxisAlignedCamera{{3, 2, 1}, 1.5707964f, 2, 10, 2, 0, 0, {0, 0, 1}, {0, 1, 0}, 0};
inline constexpr Matrix4 kAxisAlignedProduct{{{-1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1.25f, 1}, {3, -4, -3.75f, -1}}};

// An oblique direction of length 2.29 and an up that is not perpendicular to it, so the axes
// are normalized from vectors of other lengths and most elements are rounded sums of terms.
inline constexpr CameraDesc kObliqueCamera{{1, 2, 3}, 1.2f, 0.5f, 100, 1.6f, 0, 0, {1, -0.5f, 2}, {0, 1, 0}, 0};
inline constexpr Matrix4 kObliqueProduct{{{-1.30738f, 0.228235f, 0.438629f, 0.436436f},
                                          {0, 2.28235f, -0.219314f, -0.218218f},
                                          {0.653690f, 0.456470f, 0.877258f, 0.872872f},
                                          {-0.653690f, -6.16235f, -3.13429f, -2.61861f}}};

inline std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Half a unit in the sixth significant digit of a reference value.
inline double SixDigitTolerance(float reference) {
    return 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(static_cast<double>(reference)))) - 5);
}

// A computed element must round to its reference's six digits; a reference 0 must be +0
// exactly, since every element of the product is summed from +0.
inline void ExpectSixDigits(float actual, float reference, const std::string& where) {
    if (reference == 0.0f) {
        EXPECT_EQ(Bits(actual), 0u) << where << ": expected +0, got " << actual;
    } else {
        EXPECT_NEAR(actual, reference, SixDigitTolerance(reference)) << where;
    }
}

inline void ExpectSixDigits(const Matrix4& actual, const Matrix4& reference) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const std::string where = "element [" + std::to_string(i) + "][" + std::to_string(j) + "]";
            ExpectSixDigits(actual.m[i][j], reference.m[i][j], where);
        }
    }
}

inline bool SameBits(const Matrix4& a, const Matrix4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace tolm::test
