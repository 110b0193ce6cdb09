// SetCamera against the plain single-precision product, for a camera that moves under a fixed
// lens and for a lens that changes at every call; its floating-point guard alone; and the C
// library's tangent and arc tangent against their single-precision forms. The camera cases
// run from a host's floating-point state with the x87 condition codes clear and set.
#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "bench/camera_sequence.h"
#include "bench/host_floating_point.h"
#include "bench/reference_camera.h"
#include "bench/side_by_side.h"
#include "camera/set_camera.h"
#include "platform/floating_point_guard.h"

namespace tolm::bench {
namespace {

constexpr std::uint32_t kCallsPerRun = 200;

bool AgreesWithReference(Lens lens) {
    for (std::uint32_t call = 0; call < 2; ++call) {
        const CameraDesc camera = CameraAt(call, lens);
        SetCamera(camera);
        const Matrix4 reference = ReferenceViewProjection(camera);
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                const float ours = viewProjection.m[i][j], theirs = reference.m[i][j];
                if (!(std::fabs(ours - theirs) <= 1e-4f * (1 + std::fabs(theirs)))) return false;
            }
        }
    }
    return true;
}

// Loaded before each timed part: the framework's own code between the parts may leave the
// x87 unit otherwise.
std::function<void()> HostState(ConditionCodes codes) {
    return [codes] { LoadHostFloatingPointState(codes); };
}

Part ReferencePart(Lens lens, ConditionCodes codes) {
    return {"reference",
            [lens] {
                for (std::uint32_t i = 0; i < kCallsPerRun; ++i) {
                    CameraDesc camera = CameraAt(i, lens);
                    benchmark::DoNotOptimize(camera);
                    Matrix4 product = ReferenceViewProjection(camera);
                    benchmark::DoNotOptimize(product);
                }
            },
            HostState(codes)};
}

void SetCameraCase(benchmark::State& state, Lens lens, ConditionCodes codes) {
    LoadHostFloatingPointState(codes);
    if (!AgreesWithReference(lens)) {
        state.SkipWithError("SetCamera and the reference product disagree");
        return;
    }
    const Part setCamera{"SetCamera",
                         [lens] {
                             for (std::uint32_t i = 0; i < kCallsPerRun; ++i) {
                                 CameraDesc camera = CameraAt(i, lens);
                                 benchmark::DoNotOptimize(camera);
                                 SetCamera(camera);
                                 benchmark::ClobberMemory();
                             }
                         },
                         HostState(codes)};
    MeasureCost(state, kCallsPerRun, setCamera, {ReferencePart(lens, codes)});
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

void FloatingPointGuardCase(benchmark::State& state, void (*guarded)(), ConditionCodes codes) {
    const Part guard{"FloatingPointGuard",
                     [guarded] {
                         for (std::uint32_t i = 0; i < kCallsPerRun; ++i) {
                             const FloatingPointGuard saved;
                             guarded();
                         }
                     },
                     HostState(codes)};
    MeasureCost(state, kCallsPerRun, guard, {ReferencePart(Lens::Fixed, codes)});
}

// Arguments of the size SetCamera passes, a little different at each call.
template <typename Real>
Part CLibraryPart(std::string name, Real (*function)(Real), Real start) {
    return {std::move(name), [function, start] {
                for (std::uint32_t i = 0; i < kCallsPerRun; ++i) {
                    Real argument = start + static_cast<Real>(i) * Real(1e-3);
                    benchmark::DoNotOptimize(argument);
                    benchmark::DoNotOptimize(function(argument));
                }
            }};
}

void CLibraryCase(benchmark::State& state, const char* name) {
    const bool tangent = name == std::string("tan");
    const Part precise =
        tangent ? CLibraryPart<double>("tan", &::tan, 0.6) : CLibraryPart<double>("atan", &::atan, 0.4);
    const Part single =
        tangent ? CLibraryPart<float>("tanf", &::tanf, 0.6f) : CLibraryPart<float>("atanf", &::atanf, 0.4f);
    MeasureCost(state, kCallsPerRun, precise, {single});
}

[[maybe_unused]] const bool kRegistered = [] {
    for (ConditionCodes codes : {ConditionCodes::Clear, ConditionCodes::Set}) {
        const std::string state = std::string("/condition_codes:") + NameOf(codes);
        for (Lens lens : {Lens::Fixed, Lens::Changing}) {
            benchmark::RegisterBenchmark(("SetCamera/" + std::string(NameOf(lens)) + state).c_str(), SetCameraCase,
                                         lens, codes)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
        for (const auto& [name, guarded] :
             {std::pair{"around_inexact_divisions", &InexactDivisions}, std::pair{"around_nothing", &Nothing}}) {
            benchmark::RegisterBenchmark(("FloatingPointGuard/" + std::string(name) + state).c_str(),
                                         FloatingPointGuardCase, guarded, codes)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
    for (const char* function : {"tan", "atan"}) {
        benchmark::RegisterBenchmark((std::string("CLibrary/") + function).c_str(), CLibraryCase, function)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
}  // namespace tolm::bench
