/*
 * Derives a perspective matrix from a camera record's lens fields, rounding each scale to float
 * before the next value is computed from it.
 */
#include "camera/projection.h"

#include <cmath>

namespace tolm {

Matrix4 Projection(const CameraDesc& camera) {
    const double aspect = camera.aspect;
    const float verticalFieldOfView = static_cast<float>(2.0 * std::atan(std::tan(camera.fieldOfView * 0.5) / aspect));
    const float yScale = static_cast<float>(1.0 / std::tan(verticalFieldOfView * 0.5));
    const float xScale = static_cast<float>(yScale / aspect);
    const double farPlane = camera.farPlane;
    // With near 1 and far 101, depthScale is 1.01 and depthOffset -1.01; depth 101 then gives 101,
    // which w divides to 1.
    const float depthScale = static_cast<float>(farPlane / (farPlane - camera.nearPlane));
    const float depthOffset = static_cast<float>(-(static_cast<double>(depthScale) * camera.nearPlane));

    return {{{xScale, 0.0f, 0.0f, 0.0f},
             {0.0f, yScale, 0.0f, 0.0f},
             {0.0f, 0.0f, depthScale, 1.0f},
             {0.0f, 0.0f, depthOffset, 0.0f}}};
}

}  // namespace tolm
