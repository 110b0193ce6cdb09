#pragma once
// The camera transform: the host's camera record and the view-projection product that the
// host reads in place. Both blocks belong to the module and outlive any driver.
#include "host/camera_desc.h"

namespace tolm {

// Sixteen floats, row-major, for row vectors: a point is the row (x, y, z, 1) times it.
struct Matrix4 {
    float m[4][4];
};
static_assert(sizeof(Matrix4) == 64);

extern CameraDesc cameraCopy;
extern Matrix4 viewProjection;

void SetCamera(const CameraDesc& camera);

}  // namespace tolm
