#pragma once
// The two halves of the camera transform, each built from the host's record.
#include "camera/matrix4.h"
#include "host/camera_desc.h"

namespace tolm {

// The camera's view, built with the host's x axis flipped. In that flipped frame the right
// axis is up cross forward; a zero direction, or an up hint parallel to it, leaves the axes
// zero and the matrix degenerate rather than guessing a frame.
Matrix4 ViewMatrix(const CameraDesc& camera);

// Perspective from the horizontal field of view: the distance along the view goes into w,
// depth maps to 0 at the near plane and 1 at the far plane.
Matrix4 Projection(const CameraDesc& camera);

}  // namespace tolm
