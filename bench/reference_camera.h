#pragma once
// The camera's view-projection product computed the plain way, in single precision and with
// no care for the caller's floating-point settings, for SetCamera to be measured against.
#include "camera/matrix4.h"
#include "host/camera_desc.h"

namespace tolm::bench {

Matrix4 ReferenceViewProjection(const CameraDesc& camera);

}  // namespace tolm::bench
