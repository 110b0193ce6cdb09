#pragma once
// The camera record that the host passes to SetCamera: sixteen single-precision floats.
#include <cstddef>

namespace tolm {

struct Float3 {
    float x, y, z;
};

struct CameraDesc {
    Float3 position;
    float fieldOfView;  // horizontal, full angle, radians
    float nearPlane;
    float farPlane;
    float aspect;  // width / height
    float unread28;
    float unread32;
    Float3 direction;
    Float3 up;
    float unread60;
};

static_assert(sizeof(CameraDesc) == 64);
static_assert(offsetof(CameraDesc, position) == 0);
static_assert(offsetof(CameraDesc, fieldOfView) == 12);
static_assert(offsetof(CameraDesc, nearPlane) == 16);
static_assert(offsetof(CameraDesc, farPlane) == 20);
static_assert(offsetof(CameraDesc, aspect) == 24);
static_assert(offsetof(CameraDesc, unread28) == 28);
static_assert(offsetof(CameraDesc, unread32) == 32);
static_assert(offsetof(CameraDesc, direction) == 36);
static_assert(offsetof(CameraDesc, up) == 48);
static_assert(offsetof(CameraDesc, unread60) == 60);

}  // namespace tolm
