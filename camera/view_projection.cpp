#include "camera/view_projection.h"

#include <cstring>

#include "camera/floating_point_guard.h"
#include "camera/matrix4.h"
#include "camera/view_and_projection.h"

namespace tolm {

CameraDesc cameraCopy;
Matrix4 viewProjection;

void SetCamera(const CameraDesc& camera) {
    const FloatingPointGuard guard;
    // Bytes, not floats, so NaN payloads and the unread words survive; memmove because the
    // host may pass cameraCopy itself.
    std::memmove(&cameraCopy, &camera, sizeof cameraCopy);
    const CameraDesc& record = cameraCopy;

    Matrix4 mirroredView = ViewMatrix(record);
    for (float& element : mirroredView.m[0]) element = -element;
    const Matrix4 product = MultiplyMatrix(mirroredView, Projection(record));

    // The host's block changes only here, in one piece.
    std::memcpy(&viewProjection, &product, sizeof viewProjection);
}

}  // namespace tolm
