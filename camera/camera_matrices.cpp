#include "camera/camera_matrices.h"

#include <cmath>

#include "camera/vector3.h"

namespace tolm {

Matrix4 ViewMatrix(const CameraDesc& camera) {
    const Float3& p = camera.position;
    const Float3& d = camera.direction;
    const Vector3 eye{-p.x, p.y, p.z};
    // Rounded before the direction is taken from it: far from the origin a small direction
    // component is lost, and that is the result the host gets.
    const Vector3 target{static_cast<float>(-(static_cast<double>(p.x) + d.x)),
                         static_cast<float>(static_cast<double>(p.y) + d.y),
                         static_cast<float>(static_cast<double>(p.z) + d.z)};
    const Vector3 upHint{-camera.up.x, camera.up.y, camera.up.z};

    Vector3 forward = Subtract(target, eye);
    Normalize(forward);
    Vector3 right = Cross(upHint, forward);
    Vector3 up = Cross(forward, right);  // from the right axis before its normalization
    Normalize(right);
    Normalize(up);

    return {{{right.x, up.x, forward.x, 0.0f},
             {right.y, up.y, forward.y, 0.0f},
             {right.z, up.z, forward.z, 0.0f},
             {-Dot(right, eye), -Dot(up, eye), -Dot(forward, eye), 1.0f}}};
}

Matrix4 Projection(const CameraDesc& camera) {
    const double aspect = camera.aspect;
    const float verticalFieldOfView = static_cast<float>(2.0 * std::atan(std::tan(camera.fieldOfView * 0.5) / aspect));
    const float yScale = static_cast<float>(1.0 / std::tan(verticalFieldOfView * 0.5));
    const float xScale = static_cast<float>(yScale / aspect);
    const double farPlane = camera.farPlane;
    const float depthScale = static_cast<float>(farPlane / (farPlane - camera.nearPlane));
    const float depthOffset = static_cast<float>(-(static_cast<double>(depthScale) * camera.nearPlane));

    return {{{xScale, 0.0f, 0.0f, 0.0f},
             {0.0f, yScale, 0.0f, 0.0f},
             {0.0f, 0.0f, depthScale, 1.0f},
             {0.0f, 0.0f, depthOffset, 0.0f}}};
}

}  // namespace tolm
