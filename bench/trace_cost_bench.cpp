// What the tracing build costs a host per slot call: the same slots called through the
// tables of libtolm_trace.so and of libtolm.so, both loaded as the host loads a module.
// Natively the lines go to the platform stand-in, which keeps them in memory (emptied outside
// the timing); the figure is the module's own work of numbering, counting, formatting and
// handing the line on. A real debugger or debug-output viewer adds its own cost per line.
#include <cstdint>
#include <functional>

#include "bench/side_by_side.h"
#include "host/camera_desc.h"
#include "host/driver_interface.h"
#include "platform/linux/standin_control.h"
#include "tools/module_loader/module_loader.h"

namespace tolm::bench {
namespace {

constexpr std::uint32_t kCallsPerRun = 1'000;
constexpr CameraDesc kCamera{{1, 2, 3}, 1.2f, 0.5f, 100, 1.6f, 0, 0, {1, -0.5f, 2}, {0, 1, 0}, 0};

using SlotCall = std::function<void(DriverInterface&)>;

// Both modules for the whole run; each case makes and deletes its drivers.
struct BothBuilds {
    tools::ModuleLoader untraced{TOLM_MODULE_PATH};
    tools::ModuleLoader traced{TOLM_TRACE_MODULE_PATH};
};

BothBuilds& Builds() {
    static BothBuilds builds;
    return builds;
}

void TraceCostCase(benchmark::State& state, const SlotCall& call) {
    tools::ModuleLoader& untraced = Builds().untraced;
    tools::ModuleLoader& traced = Builds().traced;
    if (!untraced.Ready() || !traced.Ready()) {
        state.SkipWithError((untraced.Error() + traced.Error()).c_str());
        return;
    }
    DriverInterface* untracedDriver = untraced.createDriver();
    DriverInterface* tracedDriver = traced.createDriver();
    auto calls = [&](DriverInterface* driver) {
        return [&call, driver] {
            for (std::uint32_t i = 0; i < kCallsPerRun; ++i) call(*driver);
        };
    };
    const Part tracedCalls{"traced", calls(tracedDriver), [] { StandInClearDebugOutput(); }};
    const Part untracedCalls{"default", calls(untracedDriver)};
    MeasureCost(state, kCallsPerRun, tracedCalls, {untracedCalls});
    StandInClearDebugOutput();
    traced.deleteDriver(&tracedDriver);
    untraced.deleteDriver(&untracedDriver);
}

void Register(const char* name, SlotCall call) {
    benchmark::RegisterBenchmark(name, TraceCostCase, std::move(call))->UseManualTime()->Unit(benchmark::kMicrosecond);
}

[[maybe_unused]] const bool kRegistered = [] {
    Register("TracingCost/returns_0:slot2", [](DriverInterface& driver) { benchmark::DoNotOptimize(driver.Slot2()); });
    Register("TracingCost/returns_1:slot157",
             [](DriverInterface& driver) { benchmark::DoNotOptimize(driver.Slot157(1, 2, 0xDEADBEEF)); });
    Register("TracingCost/returns_nothing:slot36", [](DriverInterface& driver) { driver.Slot36(1, 2, 0xDEADBEEF); });
    Register("TracingCost/SetCamera:slot25", [](DriverInterface& driver) { driver.SetCamera(&kCamera); });
    return true;
}();

}  // namespace
}  // namespace tolm::bench
