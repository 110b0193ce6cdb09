// SetCamera against the plain single-precision product, and its floating-point guard alone.
#include <cmath>

#include "bench/reference_camera.h"
#include "bench/side_by_side.h"
#include "camera/floating_point_guard.h"
#include "camera/view_projection.h"

namespace tolm::bench {
namespace {

// An oblique direction and an up that is not perpendicular to it.
constexpr CameraDesc kCamera{{1, 2, 3}, 1.2f, 0.5f, 100, 1.6f, 0, 0, {1, -0.5f, 2}, {0, 1, 0}, 0};
constexpr std::uint32_t kCallsPerRun = 200;

bool AgreesWithReference() {
    SetCamera(kCamera);
    const Matrix4 reference = ReferenceViewProjection(kCamera);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const float ours = viewProjection.m[i][j], theirs = reference.m[i][j];
            if (!(std::fabs(ours - theirs) <= 1e-4f * (1 + std::fabs(theirs)))) return false;
        }
    }
    return true;
}

Part ReferencePart() {
    return {"reference", [] {
                for (std::uint32_t i = 0; i < kCallsPerRun; ++i) {
                    CameraDesc camera = kCamera;
                    benchmark::DoNotOptimize(camera);
                    Matrix4 product = ReferenceViewProjection(camera);
                    benchmark::DoNotOptimize(product);
                }
            }};
}

void SetCameraCase(benchmark::State& state) {
    if (!AgreesWithReference()) {
        state.SkipWithError("SetCamera and the reference product disagree");
        return;
    }
    const Part setCamera{"SetCamera", [] {
                             for (std::uint32_t i = 0; i < kCallsPerRun; ++i) {
                                 CameraDesc camera = kCamera;
                                 benchmark::DoNotOptimize(camera);
                                 SetCamera(camera);
                                 benchmark::ClobberMemory();
                             }
                         }};
    MeasureCost(state, kCallsPerRun, setCamera, {ReferencePart()});
}

void FloatingPointGuardCase(benchmark::State& state) {
    const Part guard{"FloatingPointGuard", [] {
                         for (std::uint32_t i = 0; i < kCallsPerRun; ++i) {
                             const FloatingPointGuard saved;
                             benchmark::ClobberMemory();
                         }
                     }};
    MeasureCost(state, kCallsPerRun, guard, {ReferencePart()});
}

[[maybe_unused]] const bool kRegistered = [] {
    benchmark::RegisterBenchmark("SetCamera", SetCameraCase)->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("FloatingPointGuard", FloatingPointGuardCase)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
}  // namespace tolm::bench
