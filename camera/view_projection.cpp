#include "camera/view_projection.h"

namespace tolm {

CameraDesc cameraCopy;
Matrix4 viewProjection;

void SetCamera(const CameraDesc& camera) { cameraCopy = camera; }

}  // namespace tolm
