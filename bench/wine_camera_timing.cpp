// SetCamera called through slot 25 of the driver in tolm.dll, as the host calls it, timed
// beside the plain single-precision product built into this program. The DLL takes tan and
// atan from the Windows C library, which the native benchmarks do not show; under Wine this
// is the figure a host sees. Each round times both in turn, so a busy machine slows them
// alike; the medians over the rounds are printed.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/camera_sequence.h"
#include "bench/host_floating_point.h"
#include "bench/reference_camera.h"
#include "bench/rounds_option.h"
#include "host/driver_interface.h"
#include "tools/module_loader/module_loader.h"

namespace tolm::bench {
namespace {

using Clock = std::chrono::steady_clock;

// NanosecondsPerCall divides by this, so any callable given to it must make exactly this many
// calls.
constexpr std::uint32_t kCallsPerRound = 2'000;

// Keeps a value from being optimized away, as the native benchmarks' DoNotOptimize does.
template <typename Value>
void Keep(Value& value) {
    // The empty assembly takes the value's address and clobbers memory, so the compiler must store
    // the value first and assume it may have changed afterwards.
    asm volatile("" : : "g"(&value) : "memory");
}

// The floating-point state is loaded before the clock starts, so its cost is not counted, and
// again for each measurement, so both contenders start from the same condition codes. A loop that
// takes 300,000 ns gives 150 ns per call.
template <typename Calls>
double NanosecondsPerCall(ConditionCodes codes, const Calls& calls) {
    LoadHostFloatingPointState(codes);
    const Clock::time_point start = Clock::now();
    calls();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kCallsPerRound;
}

// Sorts its own copy, leaving the caller's rounds in order. The list must not be empty; 31 values
// give the 16th smallest, and an even count gives the upper of the middle two.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool AgreesWithReference(DriverInterface* driver, Lens lens) {
    // Two cameras in a row, so a second SetCamera on the same driver is checked as well as the
    // first.
    for (std::uint32_t call = 0; call < 2; ++call) {
        const CameraDesc camera = CameraAt(call, lens);
        driver->SetCamera(&camera);
        const Matrix4& ours = *driver->GetViewProjection();
        const Matrix4 theirs = ReferenceViewProjection(camera);
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                // The tolerance is absolute near zero and relative for large entries: 0.0001 for
                // an expected 0, 0.01 for an expected 99. Written as a negated <=, the test also
                // rejects NaN, which a plain > would let through.
                if (!(std::fabs(ours.m[i][j] - theirs.m[i][j]) <= 1e-4f * (1 + std::fabs(theirs.m[i][j]))))
                    return false;
            }
        }
    }
    return true;
}

void TimeCase(DriverInterface* driver, Lens lens, ConditionCodes codes, std::uint32_t rounds) {
    std::vector<double> setCamera, reference, ratios;
    // The first round warms the caches and is not counted.
    for (std::uint32_t round = 0; round <= rounds; ++round) {
        // Both loops build the same cameras inside the timing, so that cost is in both figures and
        // draws the ratio towards 1.
        setCamera.push_back(NanosecondsPerCall(codes, [&] {
            for (std::uint32_t i = 0; i < kCallsPerRound; ++i) {
                CameraDesc camera = CameraAt(i, lens);
                Keep(camera);
                driver->SetCamera(&camera);
            }
        }));
        reference.push_back(NanosecondsPerCall(codes, [&] {
            for (std::uint32_t i = 0; i < kCallsPerRound; ++i) {
                CameraDesc camera = CameraAt(i, lens);
                Keep(camera);
                Matrix4 product = ReferenceViewProjection(camera);
                // Without this the product would be unused and the compiler could drop the work
                // being timed.
                Keep(product);
            }
        }));
        // The lists are emptied after round 0, so 31 rounds run the loop 32 times and leave 31
        // entries in each.
        if (round == 0) {
            setCamera.clear();
            reference.clear();
        } else {
            // Each ratio pairs two times from the same round, so the printed median ratio need not
            // equal the quotient of the two median times. Above 1, SetCamera was the slower.
            ratios.push_back(setCamera.back() / reference.back());
        }
    }
    const std::string name = std::string("SetCamera/") + NameOf(lens) + "/condition_codes:" + NameOf(codes);
    std::printf("%-46s %8.1f ns %8.1f ns   %.2f (%.2f to %.2f)\n", name.c_str(), Median(setCamera), Median(reference),
                Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
}

int Run(std::uint32_t rounds) {
    // Declared before the driver is made, so the module outlives it; each return after a
    // successful creation deletes the driver first.
    tools::ModuleLoader module(tools::ModuleLoader::DefaultModulePath());
    if (!module.Ready()) {
        std::fprintf(stderr, "error: %s\n", module.Error().c_str());
        return 1;
    }
    DriverInterface* driver = module.createDriver();
    if (driver == nullptr) {
        std::fprintf(stderr, "error: the module made no driver (out of memory?)\n");
        return 1;
    }
    // Both lenses are checked before anything is timed, since the speed of a wrong result would
    // mean nothing.
    for (Lens lens : {Lens::Fixed, Lens::Changing}) {
        if (!AgreesWithReference(driver, lens)) {
            std::fprintf(stderr, "error: SetCamera (%s) and the reference product disagree\n", NameOf(lens));
            module.deleteDriver(&driver);
            return 1;
        }
    }
    std::printf("SetCamera through slot 25 against the single-precision product: medians of %u rounds of %u calls\n",
                rounds, kCallsPerRound);
    std::printf("%-46s %11s %11s   %s\n", "case", "SetCamera", "reference", "ratio (lowest to highest round)");
    for (ConditionCodes codes : {ConditionCodes::Clear, ConditionCodes::Set}) {
        for (Lens lens : {Lens::Fixed, Lens::Changing}) TimeCase(driver, lens, codes, rounds);
    }
    module.deleteDriver(&driver);
    return 0;
}

}  // namespace
}  // namespace tolm::bench

int main(int argc, char** argv) {
    return tolm::bench::RunWithRounds(argc, argv, 100'000, tolm::bench::kCallsPerRound, tolm::bench::Run);
}
