#include "camera/set_camera.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "camera/camera_matrices.h"
#include "camera/matrix4.h"
#include "platform/floating_point_guard.h"

namespace tolm {

CameraDesc cameraCopy;
Matrix4 viewProjection;

namespace {

// The projection depends on the 16 bytes from fieldOfView to aspect alone and is computed
// under the guard's fixed floating-point state, so the last one is kept with those bytes:
// tan and atan run again only when the lens changes. The bytes are compared as bits, so a
// NaN lens is found again and +0 and -0 are told apart. The flag stands for the first call:
// at load the kept bytes are zeros, which are also a lens.
constexpr std::size_t kLensOffset = offsetof(CameraDesc, fieldOfView);
constexpr std::size_t kLensBytes = offsetof(CameraDesc, aspect) + sizeof(float) - kLensOffset;
static_assert(kLensBytes == 16);

struct KeptProjection {
    bool valid;
    unsigned char lens[kLensBytes];
    Matrix4 projection;
};
KeptProjection keptProjection;

const Matrix4& ProjectionOf(const CameraDesc& camera) {
    const unsigned char* lens = reinterpret_cast<const unsigned char*>(&camera) + kLensOffset;
    if (!keptProjection.valid || std::memcmp(keptProjection.lens, lens, kLensBytes) != 0) {
        keptProjection.projection = Projection(camera);
        std::memcpy(keptProjection.lens, lens, kLensBytes);
        keptProjection.valid = true;
    }
    return keptProjection.projection;
}

}  // namespace

void SetCamera(const CameraDesc& camera) {
    const FloatingPointGuard guard;
    // Bytes, not floats, so NaN payloads and the unread words survive; memmove because the
    // host may pass cameraCopy itself.
    std::memmove(&cameraCopy, &camera, sizeof cameraCopy);
    const CameraDesc& record = cameraCopy;

    Matrix4 mirroredView = ViewMatrix(record);
    for (float& element : mirroredView.m[0]) element = -element;
    const Matrix4 product = MultiplyMatrix(mirroredView, ProjectionOf(record));

    // The host's block changes only here, in one piece.
    std::memcpy(&viewProjection, &product, sizeof viewProjection);
}

}  // namespace tolm
