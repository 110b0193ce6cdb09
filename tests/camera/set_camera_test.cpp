// SetCamera through the loaded module: the kept record, the products of the reference
// cameras, the degenerate records and their infinities and NaNs, and the two blocks
// outliving the driver.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/camera/camera_examples.h"
#include "tests/support/module_fixture.h"

namespace tolm::test {
namespace {

// Each test passes a camera record to SetCamera and reads back two 64-byte blocks at fixed
// addresses: the view-projection product and the kept copy of the record. Tests of altered records
// start from kAxisAlignedCamera, change fields through AxisAlignedWith and fetch the product with
// ProductOf. Every SetCamera rewrites both blocks, so a product that has to outlast the next call
// is copied into a Matrix4. Ordinary values are compared within a tolerance; zeros, NaN payloads
// and claims of identity are compared by bits.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

class SetCameraTest : public ModuleTest {
protected:
    // Returns the driver's own block, not a copy: binding the result to a reference is enough for
    // reading it at once, but the next SetCamera changes what that reference shows.
    const Matrix4& ProductOf(const CameraDesc& camera) {
        driver->SetCamera(&camera);
        return *driver->GetViewProjection();
    }
};

// The change is applied to a local copy, so the shared constant stays intact and each altered
// record differs from it only in the fields the callback sets.
CameraDesc AxisAlignedWith(const std::function<void(CameraDesc&)>& change) {
    CameraDesc camera = kAxisAlignedCamera;
    change(camera);
    return camera;
}

// The comparison is over raw bytes, so even a -0 would fail it. A SetCamera placed before these
// checks would overwrite the state they look at.
TEST_F(SetCameraTest, BothBlocksHoldZerosBeforeAnySetCamera) {
    const unsigned char zeros[64] = {};
    EXPECT_EQ(std::memcmp(driver->GetViewProjection(), zeros, 64), 0);
    EXPECT_EQ(std::memcmp(driver->GetCameraCopy(), zeros, 64), 0);
}

// Both pointers are taken before the call, and the product is then read through the old one, so a
// block that moved or was replaced would show.
TEST_F(SetCameraTest, AddressesAreFixedAndTheProductIsReadInPlace) {
    Matrix4* product = driver->GetViewProjection();
    CameraDesc* copy = driver->GetCameraCopy();
    driver->SetCamera(&kAxisAlignedCamera);
    EXPECT_EQ(driver->GetViewProjection(), product);
    EXPECT_EQ(driver->GetCameraCopy(), copy);
    ExpectSixDigits(*product, kAxisAlignedProduct);
}

TEST_F(SetCameraTest, ReferenceCamerasGiveTheirProducts) {
    {
        SCOPED_TRACE("axis-aligned: looking along +z, x mirrored");
        ExpectSixDigits(ProductOf(kAxisAlignedCamera), kAxisAlignedProduct);
    }
    {
        SCOPED_TRACE("oblique direction, up not perpendicular");
        ExpectSixDigits(ProductOf(kObliqueCamera), kObliqueProduct);
    }
}

TEST_F(SetCameraTest, RecordIsCopiedBitForBitUnreadWordsIncluded) {
    // Patterns no float computation would keep: a signalling NaN, a negative NaN payload,
    // a denormal, -0 and words the driver never reads.
    const std::uint32_t words[16] = {0x7FA00001, 0xFFC12345, 0x00000001, 0x80000000, 0x40000000, 0x3F800000,
                                     0xDEADBEEF, 0xCAFEF00D, 0x7F800000, 0xFF800000, 0x12345678, 0x3F000000,
                                     0xBF800000, 0x00400000, 0x7FFFFFFF, 0xA5A5A5A5};
    CameraDesc record;
    // memcpy brings the patterns in as bytes; assigning them as floats could turn the signalling
    // NaN into a quiet one before the driver sees it.
    std::memcpy(&record, words, sizeof record);
    driver->SetCamera(&record);
    // Bytes are compared because a NaN is unequal to itself as a float and -0 equals +0.
    EXPECT_EQ(std::memcmp(driver->GetCameraCopy(), words, sizeof words), 0);

    driver->SetCamera(&kObliqueCamera);
    EXPECT_EQ(std::memcmp(driver->GetCameraCopy(), &kObliqueCamera, sizeof kObliqueCamera), 0)
        << "each call overwrites it";
}

TEST_F(SetCameraTest, ProductDependsOnTheRecordAlone) {
    // Held by value, since the axis-aligned call that follows overwrites the block.
    const Matrix4 first = ProductOf(kObliqueCamera);
    ProductOf(kAxisAlignedCamera);
    EXPECT_TRUE(SameBits(ProductOf(kObliqueCamera), first)) << "an earlier call must not enter";
    EXPECT_TRUE(SameBits(ProductOf(AxisAlignedWith([](CameraDesc& c) { c.unread28 = c.unread32 = c.unread60 = -7; })),
                         ProductOf(kAxisAlignedCamera)))
        << "the unread words must not enter";
}

// Only the directions of the two vectors count: lengths 5 and 7 must give the very bits of the
// unscaled camera, not just close values.
TEST_F(SetCameraTest, LengthsOfDirectionAndUpDoNotMatter) {
    const Matrix4 unit = ProductOf(kAxisAlignedCamera);
    const CameraDesc scaled = AxisAlignedWith([](CameraDesc& c) {
        c.direction = {0, 0, 5};
        c.up = {0, 7, 0};
    });
    EXPECT_TRUE(SameBits(ProductOf(scaled), unit));
}

TEST_F(SetCameraTest, FarFromTheOriginASmallDirectionComponentIsLost) {
    auto farAway = [](Float3 direction) {
        return AxisAlignedWith([direction](CameraDesc& c) {
            // Floats near 1e8 are 8 apart. Adding 1 to x is therefore rounded away, while 64 is
            // eight whole steps and survives the addition.
            c.position = {1e8f, 0, 0};
            c.direction = direction;
        });
    };
    const Matrix4 straight = ProductOf(farAway({0, 0, 1}));
    EXPECT_TRUE(SameBits(ProductOf(farAway({1, 0, 1})), straight))
        << "position.x + direction.x rounds back to 1e8, so the direction is (0, 0, 1)";
    EXPECT_FALSE(SameBits(ProductOf(farAway({64, 0, 1})), straight)) << "a component the rounding keeps counts";
}

TEST_F(SetCameraTest, RecordAtTheCopysAddressRecomputesTheSameProduct) {
    const Matrix4 expected = ProductOf(kObliqueCamera);
    // Source and destination are the same block here, so the copy must leave the record intact and
    // the product must come out as it did from the separate record.
    driver->SetCamera(driver->GetCameraCopy());
    EXPECT_TRUE(SameBits(*driver->GetViewProjection(), expected));
    EXPECT_EQ(std::memcmp(driver->GetCameraCopy(), &kObliqueCamera, sizeof kObliqueCamera), 0);
}

// The lens (fieldOfView, nearPlane, farPlane, aspect) is what the projection is made from.
// Changed one field a call, each product must be that of the new lens: for the axis-aligned
// axes, element [0][0] is -xs, [1][1] is ys, [2][2] is Q and [3][2] is -Q (1 + near).
TEST_F(SetCameraTest, EachChangeOfTheLensGivesItsOwnProjection) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kTinyYs = 4.37114e-8f;  // 1 / tan(pi / 2) with pi rounded up to a float
    struct Step {
        const char* change;
        std::function<void(CameraDesc&)> apply;
        float xs, ys, q, depthOffset;
    };
    // Steps build on each other, so their order matters: "near plane 5" still has field of view 1.
    // With near 5 and far 10, Q is 10 / (10 - 5) = 2 and the offset -2 · (1 + 5) = -12. xs is ys /
    // aspect, so a tiny negative ys over +0 and a tiny positive one over -0 both give -infinity;
    // only the sign of ys tells the two zeros apart. The repeated NaN covers a lens that compares
    // unequal to itself.
    const Step steps[] = {
        {"the axis-aligned camera", [](CameraDesc&) {}, 1, 2, 1.25f, -3.75f},
        {"field of view 1", [](CameraDesc& c) { c.fieldOfView = 1; }, 1.8304877f, 3.6609755f, 1.25f, -3.75f},
        {"near plane 5", [](CameraDesc& c) { c.nearPlane = 5; }, 1.8304877f, 3.6609755f, 2, -12},
        {"far plane 20", [](CameraDesc& c) { c.farPlane = 20; }, 1.8304877f, 3.6609755f, 1.3333334f, -8},
        {"aspect 1", [](CameraDesc& c) { c.aspect = 1; }, 1.8304877f, 1.8304877f, 1.3333334f, -8},
        {"aspect +0", [](CameraDesc& c) { c.aspect = 0.0f; }, -kInfinity, -kTinyYs, 1.3333334f, -8},
        {"aspect -0, other bits of an equal float", [](CameraDesc& c) { c.aspect = -0.0f; }, -kInfinity, kTinyYs,
         1.3333334f, -8},
        {"aspect +0 again", [](CameraDesc& c) { c.aspect = 0.0f; }, -kInfinity, -kTinyYs, 1.3333334f, -8},
        {"field of view NaN", [](CameraDesc& c) { c.fieldOfView = kNaN; }, kNaN, kNaN, 1.3333334f, -8},
        {"the same NaN again", [](CameraDesc&) {}, kNaN, kNaN, 1.3333334f, -8},
        {"the axis-aligned camera again", [](CameraDesc& c) { c = kAxisAlignedCamera; }, 1, 2, 1.25f, -3.75f},
    };
    // Declared outside the loop so that each change is kept for the following steps; the last step
    // puts the whole record back.
    CameraDesc camera = kAxisAlignedCamera;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        step.apply(camera);
        const Matrix4& product = ProductOf(camera);
        // NaN and infinity need their own branches, because a difference against them is no usable
        // distance. For finite values the tolerance scales with the expected value, so a ys near
        // 4.4e-8 is checked as strictly, in proportion, as a depth offset of -12.
        const auto expectNear = [](float actual, float expected, const char* element) {
            if (std::isnan(expected)) {
                EXPECT_TRUE(std::isnan(actual)) << element << ": " << actual;
            } else if (std::isinf(expected)) {
                EXPECT_EQ(actual, expected) << element;
            } else {
                EXPECT_NEAR(actual, expected, 1e-5 * std::fabs(expected)) << element;
            }
        };
        expectNear(product.m[0][0], -step.xs, "[0][0], -xs");
        expectNear(product.m[1][1], step.ys, "[1][1], ys");
        expectNear(product.m[2][2], step.q, "[2][2], Q");
        expectNear(product.m[3][2], step.depthOffset, "[3][2], -Q (1 + near)");
    }
}

// At load the module's state is all zeros, which is also a lens: the first call must still
// make its projection. A zero lens gives NaN in xs, ys and Q, and only column 3 (the
// forward axis through Pr[2][3] = 1) is a number.
TEST_F(SetCameraTest, FirstCallWithAZeroLensMakesItsProjection) {
    // The temporary record is gone after this statement, but the reference stays valid because it
    // names the driver's block. No SetCamera may come earlier in this test, or the zero lens would
    // no longer meet the initial state.
    const Matrix4& product =
        ProductOf(AxisAlignedWith([](CameraDesc& c) { c.fieldOfView = c.nearPlane = c.farPlane = c.aspect = 0; }));
    const float column3[4] = {0, 0, 1, -1};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        for (int j = 0; j < 3; ++j)
            EXPECT_TRUE(std::isnan(product.m[i][j])) << "column " << j << ": " << product.m[i][j];
        // Comparing bits also fixes the sign of the two zeros, which a float comparison would let
        // pass.
        EXPECT_EQ(Bits(product.m[i][3]), Bits(column3[i]));
    }
}

TEST_F(SetCameraTest, BothBlocksOutliveTheDriver) {
    Matrix4* product = driver->GetViewProjection();
    CameraDesc* copy = driver->GetCameraCopy();
    // Copied before the driver is deleted, so the check at the end has a value that does not live
    // in the block under test.
    const Matrix4 expected = ProductOf(kObliqueCamera);
    module.deleteDriver(&driver);
    ASSERT_EQ(driver, nullptr);

    // The new driver gets no SetCamera: the old contents must still be there, which shows that
    // creating a driver does not clear the blocks.
    driver = module.createDriver();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->GetViewProjection(), product);
    EXPECT_EQ(driver->GetCameraCopy(), copy);
    EXPECT_TRUE(SameBits(*product, expected));
    EXPECT_EQ(std::memcmp(copy, &kObliqueCamera, sizeof kObliqueCamera), 0);
}

// What a degenerate record leaves in one element of the product.
struct Cell {
    // Bits demands the exact pattern, sign of zero included; AnyNaN accepts every payload;
    // AsAxisAligned takes its expectation from a product computed during the test; About allows a
    // relative error. Only Bits and About read value.
    enum class Kind { Bits, AnyNaN, AsAxisAligned, About } kind;
    float value = 0;
};
constexpr Cell Is(float value) { return {Cell::Kind::Bits, value}; }
constexpr Cell About(float value) { return {Cell::Kind::About, value}; }
constexpr Cell kNaN{Cell::Kind::AnyNaN};
constexpr Cell kSame{Cell::Kind::AsAxisAligned};  // the very bits of the axis-aligned camera's product
constexpr Cell kZero = Is(0.0f);

// The cells are indexed like Matrix4::m, row first, so product[3][2] is the depth offset's
// element.
struct DegenerateCase {
    std::string name;
    CameraDesc camera;
    Cell product[4][4];
};

// Each case alters one aspect of the axis-aligned camera, so cells it cannot reach are kSame. NaNs
// in the lens cases arise where a zero meets an infinite scale. With near and far both 10, Q is
// infinite: [2][2] adds 1 · infinity to 0 · -infinity and is NaN, whereas [3][2] adds two negative
// infinities and stays -infinity.
std::vector<DegenerateCase> DegenerateCases() {
    // With aspect 0 the vertical angle rounds up past pi, so ys is a tiny negative number.
    constexpr float ys = -4.37114e-8f;
    return {
        {"zero direction: no axes, only the projection's depth offset is left",
         AxisAlignedWith([](CameraDesc& c) {
             // Without axes the view's eye terms vanish as well, leaving the 1 in its last row
             // times the projection's -Q · near: -1.25 · 2 = -2.5.
             c.direction = {0, 0, 0};
         }),
         {{kZero, kZero, kZero, kZero},
          {kZero, kZero, kZero, kZero},
          {kZero, kZero, kZero, kZero},
          {kZero, kZero, Is(-2.5f), kZero}}},
        {"direction lost to rounding far from the origin: as a zero direction",
         AxisAlignedWith([](CameraDesc& c) {
             c.position = {1e8f, 0, 0};
             // The 1 is lost when added to 1e8, so the direction recovered by subtracting the
             // position is zero.
             c.direction = {1, 0, 0};
         }),
         {{kZero, kZero, kZero, kZero},
          {kZero, kZero, kZero, kZero},
          {kZero, kZero, kZero, kZero},
          {kZero, kZero, Is(-2.5f), kZero}}},
        {"zero up: no right or up axis",
         AxisAlignedWith([](CameraDesc& c) {
             // Columns 0 and 1 are built from the right and up axes, columns 2 and 3 from the
             // forward axis, which does not depend on up.
             c.up = {0, 0, 0};
         }),
         {{kZero, kZero, kSame, kSame},
          {kZero, kZero, kSame, kSame},
          {kZero, kZero, kSame, kSame},
          {kZero, kZero, kSame, kSame}}},
        {"up along the direction: no right or up axis",
         AxisAlignedWith([](CameraDesc& c) {
             // The cross product of parallel vectors is zero, so there is no right axis, and an up
             // axis derived from it is zero too.
             c.up = {0, 0, 1};
         }),
         {{kZero, kZero, kSame, kSame},
          {kZero, kZero, kSame, kSame},
          {kZero, kZero, kSame, kSame},
          {kZero, kZero, kSame, kSame}}},
        {"near equal to far: infinite depth scale",
         AxisAlignedWith([](CameraDesc& c) { c.nearPlane = 10; }),
         {{kSame, kSame, kNaN, kSame},
          {kSame, kSame, kNaN, kSame},
          {kSame, kSame, kNaN, kSame},
          {kSame, kSame, Is(-kInfinity), kSame}}},
        {"near and far both 0: NaN depth scale",
         AxisAlignedWith([](CameraDesc& c) { c.nearPlane = c.farPlane = 0; }),
         {{kSame, kSame, kNaN, kSame},
          {kSame, kSame, kNaN, kSame},
          {kSame, kSame, kNaN, kSame},
          {kSame, kSame, kNaN, kSame}}},
        {"aspect 0: xs is -infinity",
         AxisAlignedWith([](CameraDesc& c) { c.aspect = 0; }),
         {{Is(kInfinity), kZero, kSame, kSame},
          {kNaN, About(ys), kSame, kSame},
          {kNaN, kZero, kSame, kSame},
          {Is(-kInfinity), About(-2 * ys), kSame, kSame}}},
        {"field of view 0: xs and ys are +infinity",
         AxisAlignedWith([](CameraDesc& c) { c.fieldOfView = 0; }),
         {{Is(-kInfinity), kNaN, kSame, kSame},
          {kNaN, Is(kInfinity), kSame, kSame},
          {kNaN, kNaN, kSame, kSame},
          {Is(kInfinity), Is(-kInfinity), kSame, kSame}}},
    };
}

TEST_F(SetCameraTest, DegenerateRecordsGiveTheirInfinitiesAndNaNs) {
    // A copy, because every case in the loop overwrites the block and the kSame cells still need
    // these bits.
    const Matrix4 axisAligned = ProductOf(kAxisAlignedCamera);
    for (const DegenerateCase& degenerate : DegenerateCases()) {
        SCOPED_TRACE(degenerate.name);
        const Matrix4& product = ProductOf(degenerate.camera);
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                const std::string where = "element [" + std::to_string(i) + "][" + std::to_string(j) + "]";
                const float actual = product.m[i][j];
                const Cell& cell = degenerate.product[i][j];
                switch (cell.kind) {
                    case Cell::Kind::Bits: EXPECT_EQ(Bits(actual), Bits(cell.value)) << where << ": " << actual; break;
                    case Cell::Kind::AnyNaN: EXPECT_TRUE(std::isnan(actual)) << where << ": " << actual; break;
                    case Cell::Kind::AsAxisAligned: EXPECT_EQ(Bits(actual), Bits(axisAligned.m[i][j])) << where; break;
                    case Cell::Kind::About:
                        EXPECT_NEAR(actual, cell.value, 1e-5 * std::fabs(cell.value)) << where;
                        break;
                }
            }
        }
    }
}

}  // namespace
}  // namespace tolm::test
