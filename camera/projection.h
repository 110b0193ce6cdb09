#pragma once
#include "camera/matrix4.h"
#include "host/camera_desc.h"

namespace tolm {

// Perspective from the horizontal field of view: the distance along the view goes into w,
// depth maps to 0 at the near plane and 1 at the far plane.
Matrix4 Projection(const CameraDesc& camera);

}  // namespace tolm
