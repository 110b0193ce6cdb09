#include "camera/view_matrix.h"

#include "camera/vector_operations.h"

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

}  // namespace tolm
