#pragma once
// One frame of an engine's main loop, as bench/engine_loop.cpp makes it and the decoding
// benchmark records it: a moving camera (SetCamera), when there is one, then sixteen constant
// slots of a frame's set-up and its draws with the host's argument counts.
#include <cstdint>

#include "host/camera_desc.h"
#include "host/driver_interface.h"

namespace tolm::bench {

inline constexpr std::uint32_t kConstantCalls = 16;

// The camera that the frames move.
inline CameraDesc EngineCamera() { return {{1, 2, 3}, 1.2f, 0.5f, 100, 1.6f, 0, 0, {1, -0.5f, 2}, {0, 1, 0}, 0}; }

// `camera` null: the constant slots alone.
inline void EngineFrame(DriverInterface& driver, CameraDesc* camera, std::uint32_t frame) {
    if (camera != nullptr) {
        camera->position.x = static_cast<float>(frame % 1000);
        camera->direction.y = -0.5f + static_cast<float>(frame % 7) * 0.125f;
        driver.SetCamera(camera);
    }
    driver.Slot2();
    driver.Slot3();
    driver.Slot14();
    driver.Slot15();
    driver.Slot16();
    driver.Slot17(frame);
    driver.Slot19(frame & 7);
    driver.Slot20();
    driver.Slot29(1);
    driver.Slot36(frame, 0, 0x3F800000);
    driver.Slot38(frame);
    driver.Slot42(2);
    driver.Slot53(4);
    driver.Slot55(0, 0, 640, 480);
    driver.Slot61();
    driver.Slot18();
}

}  // namespace tolm::bench
