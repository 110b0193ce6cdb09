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

constexpr float kInfinity = std::numeric_limits<float>::infinity();

class SetCameraTest : public ModuleTest {
protected:
    const Matrix4& ProductOf(const CameraDesc& camera) {
        driver->SetCamera(&camera);
        return *driver->GetViewProjection();
    }
};

CameraDesc AxisAlignedWith(const std::function<void(CameraDesc&)>& change) {
    CameraDesc camera = kAxisAlignedCamera;
    change(camera);
    return camera;
}

TEST_F(SetCameraTest, BothBlocksHoldZerosBeforeAnySetCamera) {
    const unsigned char zeros[64] = {};
    EXPECT_EQ(std::memcmp(driver->GetViewProjection(), zeros, 64), 0);
    EXPECT_EQ(std::memcmp(driver->GetCameraCopy(), zeros, 64), 0);
}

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
    std::memcpy(&record, words, sizeof record);
    driver->SetCamera(&record);
    EXPECT_EQ(std::memcmp(driver->GetCameraCopy(), words, sizeof words), 0);

    driver->SetCamera(&kObliqueCamera);
    EXPECT_EQ(std::memcmp(driver->GetCameraCopy(), &kObliqueCamera, sizeof kObliqueCamera), 0)
        << "each call overwrites it";
}

TEST_F(SetCameraTest, ProductDependsOnTheRecordAlone) {
    const Matrix4 first = ProductOf(kObliqueCamera);
    ProductOf(kAxisAlignedCamera);
    EXPECT_TRUE(SameBits(ProductOf(kObliqueCamera), first)) << "an earlier call must not enter";
    EXPECT_TRUE(SameBits(ProductOf(AxisAlignedWith([](CameraDesc& c) { c.unread28 = c.unread32 = c.unread60 = -7; })),
                         ProductOf(kAxisAlignedCamera)))
        << "the unread words must not enter";
}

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
    driver->SetCamera(driver->GetCameraCopy());
    EXPECT_TRUE(SameBits(*driver->GetViewProjection(), expected));
    EXPECT_EQ(std::memcmp(driver->GetCameraCopy(), &kObliqueCamera, sizeof kObliqueCamera), 0);
}

TEST_F(SetCameraTest, BothBlocksOutliveTheDriver) {
    Matrix4* product = driver->GetViewProjection();
    CameraDesc* copy = driver->GetCameraCopy();
    const Matrix4 expected = ProductOf(kObliqueCamera);
    module.deleteDriver(&driver);
    ASSERT_EQ(driver, nullptr);

    driver = module.createDriver();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->GetViewProjection(), product);
    EXPECT_EQ(driver->GetCameraCopy(), copy);
    EXPECT_TRUE(SameBits(*product, expected));
    EXPECT_EQ(std::memcmp(copy, &kObliqueCamera, sizeof kObliqueCamera), 0);
}

// What a degenerate record leaves in one element of the product.
struct Cell {
    enum class Kind { Bits, AnyNaN, AsAxisAligned, About } kind;
    float value = 0;
};
constexpr Cell Is(float value) { return {Cell::Kind::Bits, value}; }
constexpr Cell About(float value) { return {Cell::Kind::About, value}; }
constexpr Cell kNaN{Cell::Kind::AnyNaN};
constexpr Cell kSame{Cell::Kind::AsAxisAligned};  // the very bits of the axis-aligned camera's product
constexpr Cell kZero = Is(0.0f);

struct DegenerateCase {
    std::string name;
    CameraDesc camera;
    Cell product[4][4];
};

std::vector<DegenerateCase> DegenerateCases() {
    // With aspect 0 the vertical angle rounds up past pi, so ys is a tiny negative number.
    constexpr float ys = -4.37114e-8f;
    return {
        {"zero direction: no axes, only the projection's depth offset is left",
         AxisAlignedWith([](CameraDesc& c) { c.direction = {0, 0, 0}; }),
         {{kZero, kZero, kZero, kZero}, {kZero, kZero, kZero, kZero}, {kZero, kZero, kZero, kZero},
          {kZero, kZero, Is(-2.5f), kZero}}},
        {"direction lost to rounding far from the origin: as a zero direction",
         AxisAlignedWith([](CameraDesc& c) {
             c.position = {1e8f, 0, 0};
             c.direction = {1, 0, 0};
         }),
         {{kZero, kZero, kZero, kZero}, {kZero, kZero, kZero, kZero}, {kZero, kZero, kZero, kZero},
          {kZero, kZero, Is(-2.5f), kZero}}},
        {"zero up: no right or up axis",
         AxisAlignedWith([](CameraDesc& c) { c.up = {0, 0, 0}; }),
         {{kZero, kZero, kSame, kSame}, {kZero, kZero, kSame, kSame}, {kZero, kZero, kSame, kSame},
          {kZero, kZero, kSame, kSame}}},
        {"up along the direction: no right or up axis",
         AxisAlignedWith([](CameraDesc& c) { c.up = {0, 0, 1}; }),
         {{kZero, kZero, kSame, kSame}, {kZero, kZero, kSame, kSame}, {kZero, kZero, kSame, kSame},
          {kZero, kZero, kSame, kSame}}},
        {"near equal to far: infinite depth scale",
         AxisAlignedWith([](CameraDesc& c) { c.nearPlane = 10; }),
         {{kSame, kSame, kNaN, kSame}, {kSame, kSame, kNaN, kSame}, {kSame, kSame, kNaN, kSame},
          {kSame, kSame, Is(-kInfinity), kSame}}},
        {"near and far both 0: NaN depth scale",
         AxisAlignedWith([](CameraDesc& c) { c.nearPlane = c.farPlane = 0; }),
         {{kSame, kSame, kNaN, kSame}, {kSame, kSame, kNaN, kSame}, {kSame, kSame, kNaN, kSame},
          {kSame, kSame, kNaN, kSame}}},
        {"aspect 0: xs is -infinity",
         AxisAlignedWith([](CameraDesc& c) { c.aspect = 0; }),
         {{Is(kInfinity), kZero, kSame, kSame}, {kNaN, About(ys), kSame, kSame}, {kNaN, kZero, kSame, kSame},
          {Is(-kInfinity), About(-2 * ys), kSame, kSame}}},
        {"field of view 0: xs and ys are +infinity",
         AxisAlignedWith([](CameraDesc& c) { c.fieldOfView = 0; }),
         {{Is(-kInfinity), kNaN, kSame, kSame}, {kNaN, Is(kInfinity), kSame, kSame}, {kNaN, kNaN, kSame, kSame},
          {Is(kInfinity), Is(-kInfinity), kSame, kSame}}},
    };
}

TEST_F(SetCameraTest, DegenerateRecordsGiveTheirInfinitiesAndNaNs) {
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
