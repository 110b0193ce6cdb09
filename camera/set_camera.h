#pragma once
// The camera transform: the host's camera record and the view-projection product that the
// host reads in place. Both blocks belong to the module and outlive any driver.
#include "camera/matrix4.h"
#include "host/camera_desc.h"

namespace tolm {

extern CameraDesc cameraCopy;
extern Matrix4 viewProjection;

// Keeps the record in cameraCopy and overwrites viewProjection with its view times its
// projection, the host's x mirroring included, so the host multiplies its own points by it.
// The result depends on the record alone, not on the caller's floating-point settings,
// which are as before when this returns. Degenerate records give infinities and NaNs.
void SetCamera(const CameraDesc& camera);

}  // namespace tolm
