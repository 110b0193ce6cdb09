// SetCamera's product bit for bit against the table that camera_products.py computes from the
// steps as written, with correctly rounded tan and atan: ordinary cameras, cameras far from
// the origin, extreme fields of view, near and far planes and aspects, and up vectors nearly
// along the direction. Six-digit checks would let an order-of-rounding fault through.
#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/matrix4.h"
#include "tests/camera/camera_product_table.h"
#include "tests/support/module_fixture.h"

namespace tolm::test {
namespace {

std::string Describe(std::uint32_t word) {
    std::ostringstream out;
    out << "0x" << std::hex << word << std::dec << " (" << std::bit_cast<float>(word) << ")";
    return out.str();
}

using CameraProductBitsTest = ModuleTest;

TEST_F(CameraProductBitsTest, EveryTableCameraGivesItsProductBitForBit) {
    std::string error;
    const std::vector<CameraProduct> table = CameraProductTable(error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_FALSE(table.empty()) << "camera_products.txt holds no camera";
    for (const CameraProduct& expected : table) {
        driver->SetCamera(&expected.camera);
        const Matrix4& product = *driver->GetViewProjection();
        for (int k = 0; k < 16; ++k) {
            const std::uint32_t actual = std::bit_cast<std::uint32_t>(product.m[k / 4][k % 4]);
            EXPECT_EQ(actual, expected.product[k])
                << expected.name << ", element [" << k / 4 << "][" << k % 4 << "]: driver " << Describe(actual)
                << ", table " << Describe(expected.product[k]);
        }
    }
}

}  // namespace
}  // namespace tolm::test
