/*
 * Works out a camera that frames a bounding box, or takes one from a list of numbers, and computes
 * where a view-projection matrix puts points. A box's corners can be listed and projected one by
 * one, which tells whether a camera has the whole box in view. The functions share no state; the
 * matrix comes from the caller.
 */
#include "tools/zgxhost/session/camera_view.h"

#include <algorithm>
#include <cmath>

namespace tolm::zgxhost {

CameraDesc FramingCamera(const Bounds& bounds) {
    constexpr float kFieldOfView = 1.0f;  // horizontal, radians
    constexpr float kAspect = 4.0f / 3.0f;
    Position centre{};
    float radius = 0;
    for (int axis = 0; axis < 3; ++axis) {
        centre[axis] = (bounds.min[axis] + bounds.max[axis]) / 2;
        const float half = (bounds.max[axis] - bounds.min[axis]) / 2;
        radius += half * half;
    }
    // The floor of 0.5 keeps a mesh that is a single point from giving distance 0 and equal near
    // and far planes.
    radius = std::max(std::sqrt(radius), 0.5f);
    // The narrower of the two half-angles decides how far back the whole sphere fits.
    const float verticalHalfAngle = std::atan(std::tan(kFieldOfView / 2) / kAspect);
    // A sphere of radius r touches the sides of a cone of half-angle a at distance r / sin(a); 1.1
    // adds a margin. Here the smaller half-angle is about 0.389, so the distance is about 2.9
    // radii and the planes below lie at about 1.4 and 4.4 radii.
    const float distance = 1.1f * radius / std::sin(std::min(kFieldOfView / 2, verticalHalfAngle));
    const Float3 direction{-0.4f, -0.5f, 0.7681146f};  // unit length, looking down and forward
    CameraDesc camera{};
    camera.position = {centre[0] - direction.x * distance, centre[1] - direction.y * distance,
                       centre[2] - direction.z * distance};
    camera.fieldOfView = kFieldOfView;
    camera.nearPlane = std::max(distance - 1.5f * radius, 0.01f * distance);
    camera.farPlane = distance + 1.5f * radius;
    camera.aspect = kAspect;
    camera.direction = direction;
    camera.up = {0, 1, 0};
    return camera;
}

// Fewer than 13 values make at() throw std::out_of_range; values past the thirteenth are ignored.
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
    const float row[4] = {point[0], point[1], point[2], 1.0f};
    for (int column = 0; column < 4; ++column) {
        double sum = 0;
        for (int i = 0; i < 4; ++i) sum += static_cast<double>(row[i]) * matrix[4 * i + column];
        projected.clip[column] = static_cast<float>(sum);
    }
    const float w = projected.clip[3];
    // A w of 0 gives infinities or NaN here; the w > 0 test below then keeps inView false.
    for (int axis = 0; axis < 3; ++axis) projected.ndc[axis] = projected.clip[axis] / w;
    projected.inView = w > 0 && std::fabs(projected.ndc[0]) <= 1 && std::fabs(projected.ndc[1]) <= 1 &&
                       projected.ndc[2] >= 0 && projected.ndc[2] <= 1;
    return projected;
}

std::vector<Position> CornersOf(const Bounds& bounds) {
    std::vector<Position> corners;
    // Bits 0, 1 and 2 of i choose the maximum on x, y and z: i = 5 gives max x, min y, max z. A
    // flat box gives repeated corners.
    for (int i = 0; i < 8; ++i) {
        corners.push_back({i & 1 ? bounds.max[0] : bounds.min[0], i & 2 ? bounds.max[1] : bounds.min[1],
                           i & 4 ? bounds.max[2] : bounds.min[2]});
    }
    return corners;
}

}  // namespace tolm::zgxhost
