#include "tools/zgxhost/mesh/triangulate_plane.h"

#include <algorithm>
#include <cmath>

#include "tools/zgxhost/mesh/face_geometry.h"

namespace tolm::zgxhost {

void ProjectFace(const std::vector<Position>& positions, std::span<const std::uint32_t> corners, std::vector<double>& x,
                 std::vector<double>& y, std::vector<PlaneCorner>& exact) {
    // Dropping the normal's largest axis keeps the file's float coordinates unchanged, so the
    // tests on them see the polygon exactly; the other two axes in cyclic order, swapped when
    // the normal points down that axis, make every face counter-clockwise in this plane.
    const Vector3 normal = NewellVector(positions, corners);
    int dropped = 0;
    for (int axis = 1; axis < 3; ++axis) {
        if (std::fabs(normal[axis]) > std::fabs(normal[dropped])) dropped = axis;
    }
    if (normal[dropped] == 0) {
        // No area to give a normal (all corners in a line, or lobes wound both ways that
        // cancel): the plane is that of the face's two longest extents.
        Position low = positions[corners[0]], high = low;
        for (const std::uint32_t corner : corners) {
            for (int axis = 0; axis < 3; ++axis) {
                low[axis] = std::min(low[axis], positions[corner][axis]);
                high[axis] = std::max(high[axis], positions[corner][axis]);
            }
        }
        for (int axis = 1; axis < 3; ++axis) {
            if (high[axis] - low[axis] < high[dropped] - low[dropped]) dropped = axis;
        }
    }
    int u = (dropped + 1) % 3, v = (dropped + 2) % 3;
    if (normal[dropped] < 0) std::swap(u, v);
    const Position& origin = positions[corners[0]];
    const std::size_t n = corners.size();
    x.resize(n);
    y.resize(n);
    exact.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Position& p = positions[corners[i]];
        x[i] = double{p[u]} - origin[u];
        y[i] = double{p[v]} - origin[v];
        exact[i] = {p[u], p[v]};
    }
}

}  // namespace tolm::zgxhost
