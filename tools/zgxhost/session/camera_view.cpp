#include "tools/zgxhost/session/camera_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tolm::zgxhost {

CameraDesc FramingCamera(const Bounds& bounds) {
    constexpr double kFieldOfView = 1.0;  // horizontal, radians
    constexpr double kAspect = 4.0 / 3.0;
    // The record holds single floats and the driver multiplies them: every number of the
    // camera stays this far below the largest float, so that its matrix is finite too.
    constexpr double kLargest = std::numeric_limits<float>::max() / 16;
    // Worked out in double: the extent of a mesh at 1e20 squared is past what a float holds.
    std::array<double, 3> centre{};
    double radius = 0;
    double offCentre = 0;
    for (int axis = 0; axis < 3; ++axis) {
        centre[axis] = (double{bounds.min[axis]} + bounds.max[axis]) / 2;
        const double half = (double{bounds.max[axis]} - bounds.min[axis]) / 2;
        radius += half * half;
        offCentre = std::max(offCentre, std::fabs(centre[axis]));
    }
    // Far from the origin a float cannot tell the camera from a point beside it: the smallest
    // sphere grows with the distance from the origin.
    const double smallest = std::max(0.5, offCentre * 1e-5);
    // The narrower of the two half-angles decides how far back the whole sphere fits.
    const double verticalHalfAngle = std::atan(std::tan(kFieldOfView / 2) / kAspect);
    const double reach = 1.1 / std::sin(std::min(kFieldOfView / 2, verticalHalfAngle));
    // A mesh too big to frame in floats is framed as much as they allow.
    radius = std::clamp(std::sqrt(radius), smallest, std::max((kLargest - offCentre) / (reach + 1.5), smallest));
    const double distance = reach * radius;
    const std::array<double, 3> unit{-0.4, -0.5, 0.7681146};  // looking down and forward
    CameraDesc camera{};
    camera.position = {static_cast<float>(centre[0] - unit[0] * distance),
                       static_cast<float>(centre[1] - unit[1] * distance),
                       static_cast<float>(centre[2] - unit[2] * distance)};
    camera.fieldOfView = static_cast<float>(kFieldOfView);
    camera.nearPlane = static_cast<float>(std::max(distance - 1.5 * radius, 0.01 * distance));
    camera.farPlane = static_cast<float>(distance + 1.5 * radius);
    camera.aspect = static_cast<float>(kAspect);
    // Reaching from the camera to the centre: a unit direction is lost beside a position of
    // 1e20 where the driver adds the two.
    camera.direction = {static_cast<float>(unit[0] * distance), static_cast<float>(unit[1] * distance),
                        static_cast<float>(unit[2] * distance)};
    camera.up = {0, 1, 0};
    return camera;
}

CameraDesc CameraFromValues(const std::vector<float>& v) {
    CameraDesc camera{};
    camera.position = {v.at(0), v.at(1), v.at(2)};
    camera.fieldOfView = v.at(3);
    camera.nearPlane = v.at(4);
    camera.farPlane = v.at(5);
    camera.aspect = v.at(6);
    camera.direction = {v.at(7), v.at(8), v.at(9)};
    camera.up = {v.at(10), v.at(11), v.at(12)};
    return camera;
}

ProjectedPoint Project(const float* matrix, const Position& point) {
    ProjectedPoint projected{point, {}, {}, false};
    const double row[4] = {point[0], point[1], point[2], 1.0};
    for (int column = 0; column < 4; ++column) {
        double sum = 0;
        for (int i = 0; i < 4; ++i) sum += row[i] * matrix[4 * i + column];
        projected.clip[column] = sum;
    }
    // Divided in double: the clip coordinates of a far corner can be past the largest float
    // while their ratio is an ordinary number.
    const double w = projected.clip[3];
    for (int axis = 0; axis < 3; ++axis) projected.ndc[axis] = static_cast<float>(projected.clip[axis] / w);
    projected.inView = w > 0 && std::fabs(projected.ndc[0]) <= 1 && std::fabs(projected.ndc[1]) <= 1 &&
                       projected.ndc[2] >= 0 && projected.ndc[2] <= 1;
    return projected;
}

std::vector<Position> CornersOf(const Bounds& bounds) {
    std::vector<Position> corners;
    for (int i = 0; i < 8; ++i) {
        corners.push_back({i & 1 ? bounds.max[0] : bounds.min[0], i & 2 ? bounds.max[1] : bounds.min[1],
                           i & 4 ? bounds.max[2] : bounds.min[2]});
    }
    return corners;
}

}  // namespace tolm::zgxhost
