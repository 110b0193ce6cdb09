/*
 * Builds a view matrix and a perspective matrix from the camera and multiplies them for row
 * vectors, translation in the last row. Position, direction and up are first mirrored in x, and
 * the view's first row is negated to match, so the product takes unmirrored points.
 */
#include "bench/reference_camera.h"

#include <cmath>

namespace tolm::bench {
namespace {

struct Vec {
    float x, y, z;
};

Vec Minus(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float DotOf(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec CrossOf(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec Unit(Vec v) {
    const float length = std::sqrt(DotOf(v, v));
    return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

Matrix4 ReferenceViewProjection(const CameraDesc& camera) {
    // The host's frame with its x axis mirrored.
    const Vec eye{-camera.position.x, camera.position.y, camera.position.z};
    const Vec direction{-camera.direction.x, camera.direction.y, camera.direction.z};
    const Vec upHint{-camera.up.x, camera.up.y, camera.up.z};
    // Taken as target minus eye, so a direction tiny beside the eye's coordinates loses digits.
    const Vec forward = Unit(Minus(Vec{eye.x + direction.x, eye.y + direction.y, eye.z + direction.z}, eye));
    // The up hint must not be parallel to the direction: the cross product would be zero and Unit
    // would divide by zero.
    const Vec right = Unit(CrossOf(upHint, forward));
    const Vec up = Unit(CrossOf(forward, right));
    const Matrix4 view{{{-right.x, -up.x, -forward.x, 0},
                        {right.y, up.y, forward.y, 0},
                        {right.z, up.z, forward.z, 0},
                        {-DotOf(right, eye), -DotOf(up, eye), -DotOf(forward, eye), 1}}};

    // The camera's angle is horizontal: at 90 degrees and aspect 2, yScale is 2 and the x scale 1.
    const float verticalFieldOfView = 2 * std::atan(std::tan(camera.fieldOfView / 2) / camera.aspect);
    const float yScale = 1 / std::tan(verticalFieldOfView / 2);
    // Maps near to 0 and far to 1 after the divide by w.
    const float depthScale = camera.farPlane / (camera.farPlane - camera.nearPlane);
    const Matrix4 projection{{{yScale / camera.aspect, 0, 0, 0},
                              {0, yScale, 0, 0},
                              {0, 0, depthScale, 1},
                              {0, 0, -depthScale * camera.nearPlane, 0}}};

    Matrix4 product{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            for (int k = 0; k < 4; ++k) product.m[i][j] += view.m[i][k] * projection.m[k][j];
        }
    }
    return product;
}

}  // namespace tolm::bench
