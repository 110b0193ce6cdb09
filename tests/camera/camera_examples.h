#pragma once
// The two worked cameras and their products, and comparing a product with a stated one.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "camera/matrix4.h"
#include "host/camera_desc.h"

namespace tolm::test {

// Looking along host +z from (3, 2, 1), 90 degrees wide, twice as wide as high.
inline constexpr CameraDesc kExample1{{3, 2, 1}, 1.5707964f, 2, 10, 2, 0, 0, {0, 0, 1}, {0, 1, 0}, 0};
inline constexpr Matrix4 kExample1Product{{{-1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1.25f, 1}, {3, -4, -3.75f, -1}}};

// An oblique direction of length 2.29 and an up that is not perpendicular to it.
inline constexpr CameraDesc kExample2{{1, 2, 3}, 1.2f, 0.5f, 100, 1.6f, 0, 0, {1, -0.5f, 2}, {0, 1, 0}, 0};
inline constexpr Matrix4 kExample2Product{{{-1.30738f, 0.228235f, 0.438629f, 0.436436f},
                                           {0, 2.28235f, -0.219314f, -0.218218f},
                                           {0.653690f, 0.456470f, 0.877258f, 0.872872f},
                                           {-0.653690f, -6.16235f, -3.13429f, -2.61861f}}};

inline std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Half a unit in the sixth significant digit of a value stated to six digits.
inline double SixDigitTolerance(float stated) {
    return 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(static_cast<double>(stated)))) - 5);
}

// A stated value must match to its six digits; a stated 0 must be +0 exactly, since every
// element is summed from +0.
inline void ExpectSixDigits(float actual, float stated, const std::string& where) {
    if (stated == 0.0f) {
        EXPECT_EQ(Bits(actual), 0u) << where << ": expected +0, got " << actual;
    } else {
        EXPECT_NEAR(actual, stated, SixDigitTolerance(stated)) << where;
    }
}

inline void ExpectSixDigits(const Matrix4& actual, const Matrix4& stated) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const std::string where = "element [" + std::to_string(i) + "][" + std::to_string(j) + "]";
            ExpectSixDigits(actual.m[i][j], stated.m[i][j], where);
        }
    }
}

inline bool SameBits(const Matrix4& a, const Matrix4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace tolm::test
