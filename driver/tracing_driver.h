#pragma once
// The driver that the module hands the host: in the tracing build a FakeDriver whose every
// slot, once the FakeDriver's own has run, writes one line to the debugger output; in the
// default build the FakeDriver itself.
#include "driver/fake_driver.h"

#if defined(TOLM_TRACE)

#include "trace/traced_call.h"

namespace tolm {

// The records that a driver slot takes, summarised: the camera's position, direction and
// field of view; the mesh's group count and triangle total. Floats are formatted under the
// floating-point guard, so the host's floating-point state is as it was.
struct DriverRecordSummaries : trace::NumbersAndAddresses {
    using NumbersAndAddresses::Answer;
    using NumbersAndAddresses::Argument;
    static void Argument(trace::TraceLine& line, const CameraDesc* camera);
    static void Argument(trace::TraceLine& line, const MeshSource* source);
    static void Answer(trace::TraceLine& line, float value);
};

#define TOLM_TRACED_DRIVER_SLOT(...) TOLM_TRACED_SLOT(FakeDriver, DriverRecordSummaries, Driver, __VA_ARGS__)

class TracingDriver final : public FakeDriver {
public:
    TOLM_DRIVER_SLOTS(TOLM_TRACED_DRIVER_SLOT)
};

#undef TOLM_TRACED_DRIVER_SLOT

// Made and given back as a FakeDriver is: no state of its own, nothing to clean up.
static_assert(sizeof(TracingDriver) == sizeof(FakeDriver));
static_assert(std::is_trivially_destructible_v<TracingDriver>);

using DriverOfThisBuild = TracingDriver;

}  // namespace tolm

#else

namespace tolm {
using DriverOfThisBuild = FakeDriver;
}

#endif
