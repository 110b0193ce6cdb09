// The test that decides whether a face's triangles stand, on a square and on a notched square
// whose fan from one corner folds back across the notch.
#include "tools/zgxhost/mesh/face_coverage.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolm::zgxhost {
namespace {

struct CoverageCase {
    const char* name;
    std::vector<double> x, y;
    std::vector<std::uint32_t> triangles;
    bool coversOnce;
};

void PrintTo(const CoverageCase& c, std::ostream* out) { *out << c.name; }

// The unit square, and a square of side 4 notched down to (2, 1) from its top side.
const std::vector<double> kSquareX{0, 1, 1, 0}, kSquareY{0, 0, 1, 1};
const std::vector<double> kNotchedX{0, 4, 4, 2, 0}, kNotchedY{0, 0, 4, 1, 4};

class FaceCoverage : public testing::TestWithParam<CoverageCase> {};

TEST_P(FaceCoverage, TellsWhetherTheTrianglesCoverTheFaceOnce) {
    const CoverageCase& c = GetParam();
    EXPECT_EQ(CoversOnce(c.x, c.y, c.triangles), c.coversOnce);
}

INSTANTIATE_TEST_SUITE_P(
    Triangulator, FaceCoverage,
    testing::Values(CoverageCase{"SquareSplitAlongADiagonal", kSquareX, kSquareY, {0, 1, 2, 0, 2, 3}, true},
                    CoverageCase{"SquareTrianglesWoundTheOtherWay", kSquareX, kSquareY, {0, 2, 1, 0, 3, 2}, true},
                    CoverageCase{"SquareWithATriangleMissing", kSquareX, kSquareY, {0, 1, 2}, false},
                    CoverageCase{"SquareWithATriangleTwice", kSquareX, kSquareY, {0, 1, 2, 0, 2, 3, 0, 1, 2}, false},
                    CoverageCase{"NotchedSquareCutAtTheNotch", kNotchedX, kNotchedY, {3, 4, 0, 0, 1, 3, 1, 2, 3}, true},
                    // Its areas with their signs add up to the face's: only as positive do they tell.
                    CoverageCase{
                        "NotchedSquareFannedAcrossTheNotch", kNotchedX, kNotchedY, {0, 1, 2, 0, 2, 3, 0, 3, 4}, false}),
    [](const testing::TestParamInfo<CoverageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolm::zgxhost
