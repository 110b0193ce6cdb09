#include "tools/zgxhost/mesh/face_coverage.h"

#include <cmath>

namespace tolm::zgxhost {
namespace {

// Slack for the rounding of the area sums, relative to the area of all triangles.
constexpr double kCoverageTolerance = 1e-9;

}  // namespace

bool CoversOnce(std::span<const double> x, std::span<const double> y, std::span<const std::uint32_t> triangles) {
    const std::size_t n = x.size();
    double faceArea = 0;  // twice the polygon's area, by the shoelace formula
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) faceArea += x[j] * y[i] - x[i] * y[j];
    double triangleArea = 0;  // twice the area of the triangles, each counted as positive
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const std::uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        triangleArea += std::fabs((x[b] - x[a]) * (y[c] - y[a]) - (y[b] - y[a]) * (x[c] - x[a]));
    }
    return std::fabs(triangleArea - faceArea) <= kCoverageTolerance * triangleArea;
}

}  // namespace tolm::zgxhost
