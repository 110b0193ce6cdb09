#pragma once

namespace tolm {

struct Vector3 {
    float x, y, z;
};

}  // namespace tolm
