// The product against its meaning in host coordinates, for seeded random cameras and points:
// with d the unit direction, r = normalize(d x up) and u = r x d, a point p maps to
//   x = xs (p - position)·r,  y = ys (p - position)·u,  z = Q (p - position)·d - Q near,
//   w = (p - position)·d,     xs = cot(fov / 2), ys = aspect xs, Q = far / (far - near),
// computed here in long double, independently of how the driver builds the product.
#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "tests/camera/camera_examples.h"
#include "tests/support/module_fixture.h"

namespace tolm::test {
namespace {

using Real = long double;
using Vec = std::array<Real, 3>;

Vec Of(const Float3& v) { return {v.x, v.y, v.z}; }
Vec Minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Real DotOf(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec CrossOf(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Real Length(const Vec& v) { return std::sqrt(DotOf(v, v)); }
Vec Unit(const Vec& v) {
    const Real length = Length(v);
    return {v[0] / length, v[1] / length, v[2] / length};
}

// The clip coordinates of a point and, for each, the size below which a difference is
// single-precision rounding rather than a fault.
struct Expected {
    std::array<Real, 4> clip;
    std::array<Real, 4> tolerance;
};

// Each value the driver stores is rounded to within eps/2 of itself, and about a dozen such
// roundings lie between the record and a clip coordinate (the target point, the axes, the
// angle and the scales, each matrix element), each at most eps/2 of the magnitudes it
// combines: the point, the position and the distance between them. Two conditions amplify
// them: the axes, by
//   kappa = ((|position| + |direction|) / |direction| + 1) / sin(angle of up to direction),
// since the target is rounded at the size of the position and the right axis comes from a
// cross product; and the scales, by lambda = phi / sin(phi) for the rounded vertical angle phi.
// 8 eps then bounds the sum.
Expected HostFrame(const CameraDesc& c, const Float3& point) {
    constexpr Real kEps = 0x1p-24L;
    constexpr Real kRoundings = 8;
    const Vec position = Of(c.position), direction = Of(c.direction), up = Of(c.up);
    const Vec d = Unit(direction);
    const Vec r = Unit(CrossOf(d, up));
    const Vec u = CrossOf(r, d);
    const Real xs = 1 / std::tan(Real(c.fieldOfView) / 2);
    const Real ys = c.aspect * xs;
    const Real q = Real(c.farPlane) / (Real(c.farPlane) - Real(c.nearPlane));

    const Vec p = Of(point);
    const Vec offset = Minus(p, position);
    const Real sine = Length(CrossOf(d, up)) / Length(up);
    const Real kappa = ((Length(position) + Length(direction)) / Length(direction) + 1) / sine;
    const Real phi = 2 * std::atan(1 / ys);
    const Real lambda = std::max(Real(1), phi / std::sin(phi));
    const Real axes = kappa * Length(offset) + Length(p) + Length(position);
    const Real scaled = axes + lambda * Length(offset);
    const Real along = DotOf(offset, d);
    const Real bound = kRoundings * kEps;
    return {{xs * DotOf(offset, r), ys * DotOf(offset, u), q * along - q * c.nearPlane, along},
            {bound * xs * scaled, bound * ys * scaled, bound * q * (axes + c.nearPlane), bound * axes}};
}

std::array<Real, 4> Transform(const Matrix4& m, const Float3& p) {
    std::array<Real, 4> clip{};
    for (int j = 0; j < 4; ++j) {
        clip[j] = Real(p.x) * m.m[0][j] + Real(p.y) * m.m[1][j] + Real(p.z) * m.m[2][j] + Real(m.m[3][j]);
    }
    return clip;
}

class Sampler {
public:
    float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(engine_); }
    float LogUniform(float lowExponent, float highExponent) {
        return std::pow(10.0f, Uniform(lowExponent, highExponent));
    }
    Float3 Box(float half) { return {Uniform(-half, half), Uniform(-half, half), Uniform(-half, half)}; }
    Float3 Direction(float length) {
        Float3 v;
        do v = Box(1);
        while (Length(Of(v)) < 0.1L || Length(Of(v)) > 1);
        const Real scale = length / Length(Of(v));
        return {float(v.x * scale), float(v.y * scale), float(v.z * scale)};
    }

private:
    std::mt19937 engine_{20240611};
};

CameraDesc RandomCamera(Sampler& sample) {
    CameraDesc c{};
    c.position = sample.Box(1000);
    c.fieldOfView = sample.Uniform(0.1f, 3.0f);
    c.nearPlane = sample.LogUniform(-2, 1);
    c.farPlane = c.nearPlane * (1 + sample.LogUniform(-1, 3));
    c.aspect = sample.LogUniform(-0.5f, 0.5f);
    c.direction = sample.Direction(sample.LogUniform(-1, 2));
    do c.up = sample.Direction(sample.LogUniform(-1, 1));
    while (Length(CrossOf(Unit(Of(c.direction)), Unit(Of(c.up)))) < 0.05L);
    return c;
}

using HostFrameOracleTest = ModuleTest;

TEST_F(HostFrameOracleTest, RandomCamerasMapPointsAsTheHostFrameSays) {
    constexpr int kCameras = 300, kPointsPerCamera = 4;
    Sampler sample;
    for (int cameraIndex = 0; cameraIndex < kCameras; ++cameraIndex) {
        const CameraDesc camera = RandomCamera(sample);
        driver->SetCamera(&camera);
        const Matrix4& product = *driver->GetViewProjection();
        for (int pointIndex = 0; pointIndex < kPointsPerCamera; ++pointIndex) {
            const Float3 offset = sample.Box(100);
            const Float3& at = camera.position;
            const Float3 point{at.x + offset.x, at.y + offset.y, at.z + offset.z};
            const Expected expected = HostFrame(camera, point);
            const std::array<Real, 4> actual = Transform(product, point);
            for (int k = 0; k < 4; ++k) {
                EXPECT_LE(std::fabs(actual[k] - expected.clip[k]), expected.tolerance[k])
                    << "camera " << cameraIndex << ", point " << pointIndex << ", clip coordinate "
                    << "xyzw"[k] << ": driver " << double(actual[k]) << ", host frame " << double(expected.clip[k]);
            }
        }
    }
}

}  // namespace
}  // namespace tolm::test
