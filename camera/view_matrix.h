#pragma once
#include "camera/matrix4.h"
#include "host/camera_desc.h"

namespace tolm {

// The camera's view in a frame whose x axis is the host's mirrored; in that frame the view is
// left-handed (right = up x forward). A zero direction or an up along it gives zero axes.
Matrix4 ViewMatrix(const CameraDesc& camera);

}  // namespace tolm
