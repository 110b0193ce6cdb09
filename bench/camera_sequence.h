#pragma once
// The cameras that the SetCamera timings pass, call after call: one that moves along x under
// a fixed lens, as a host moves its view, and one whose lens changes at every call.
#include <cstdint>

#include "host/camera_desc.h"

namespace tolm::bench {

// An oblique direction and an up that is not perpendicular to it.
inline constexpr CameraDesc kBenchCamera{{1, 2, 3}, 1.2f, 0.5f, 100, 1.6f, 0, 0, {1, -0.5f, 2}, {0, 1, 0}, 0};

enum class Lens { Fixed, Changing };

inline const char* NameOf(Lens lens) { return lens == Lens::Fixed ? "moving_camera" : "changing_lens"; }

// A changing lens alternates between two fields of view, so no call has the lens of the one
// before it.
inline CameraDesc CameraAt(std::uint32_t call, Lens lens) {
    CameraDesc camera = kBenchCamera;
    camera.position.x += static_cast<float>(call) * 0.125f;
    if (lens == Lens::Changing && call % 2 == 1) camera.fieldOfView += 0.25f;
    return camera;
}

}  // namespace tolm::bench
