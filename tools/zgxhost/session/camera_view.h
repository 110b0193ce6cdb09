#pragma once
// The camera that the host sets, and where the driver's view-projection puts points.
#include <array>
#include <vector>

#include "host/camera_desc.h"
#include "tools/zgxhost/mesh/mesh.h"

namespace tolm::zgxhost {

// The order of --camera's values.
inline constexpr int kCameraValueCount = 13;
inline constexpr const char* kCameraValueNames =
    "position x y z, horizontal field of view in radians, near, far, aspect (width / height), "
    "direction x y z, up x y z";

// Looks at the centre of the bounds from above and in front, with the whole box in view.
CameraDesc FramingCamera(const Bounds& bounds);
CameraDesc CameraFromValues(const std::vector<float>& values);

struct ProjectedPoint {
    Position point;
    std::array<float, 4> clip;  // the row (x, y, z, 1) times the matrix
    std::array<float, 3> ndc;   // clip / w
    bool inView;                // in front of the camera, |x|, |y| <= 1 and 0 <= z <= 1
};

// `matrix` is sixteen floats, row-major, for row vectors.
ProjectedPoint Project(const float* matrix, const Position& point);

std::vector<Position> CornersOf(const Bounds& bounds);

}  // namespace tolm::zgxhost
