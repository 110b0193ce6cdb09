// SetCamera against the plain single-precision product, and its floating-point guard alone,
// all called from the floating-point state of a host.
#include <cmath>
#include <utility>

#include "bench/host_floating_point.h"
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
    LoadHostFloatingPointState();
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

// Loses precision on both units, as the camera math always does: the host's status word is
// then what the guarded code leaves, and the guard has nothing to put back.
void InexactDivisions() {
    const double three = 3;
    double third;
    asm volatile("fld1\n\tfdivl %1\n\tfstpl %0" : "=m"(third) : "m"(three) : "memory");
    volatile double one = 1, divisor = 3;
    benchmark::DoNotOptimize(one / divisor);
}

// Leaves the flags as the guard cleared them, so the guard must load the host's status word
// back whole.
void Nothing() {}

void FloatingPointGuardCase(benchmark::State& state, void (*guarded)()) {
    LoadHostFloatingPointState();
    const Part guard{"FloatingPointGuard", [guarded] {
                         for (std::uint32_t i = 0; i < kCallsPerRun; ++i) {
                             const FloatingPointGuard saved;
                             guarded();
                         }
                     }};
    MeasureCost(state, kCallsPerRun, guard, {ReferencePart()});
}

[[maybe_unused]] const bool kRegistered = [] {
    benchmark::RegisterBenchmark("SetCamera", SetCameraCase)->UseManualTime()->Unit(benchmark::kMicrosecond);
    for (const auto& [name, guarded] : {std::pair{"FloatingPointGuard/around_inexact_divisions", &InexactDivisions},
                                        std::pair{"FloatingPointGuard/around_nothing", &Nothing}}) {
        benchmark::RegisterBenchmark(name, FloatingPointGuardCase, guarded)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
}  // namespace tolm::bench
