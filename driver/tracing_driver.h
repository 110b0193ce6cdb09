#pragma once
// The driver that the module hands the host: in the tracing build a FakeDriver whose every
// slot, once the FakeDriver's own has run, writes one line to the debugger output; in the
// default build the FakeDriver itself.
#include "driver/fake_driver.h"
#include "trace/flavour.h"

#if TOLM_TRACE

#include "trace/traced_call.h"

namespace tolm {

// The records that a driver slot takes, summarised: the camera's position, direction and
// field of view; the mesh's group count and triangle total. Floats are formatted under the
// floating-point guard, so the host's floating-point state is as it was.
struct DriverRecordSummaries : trace::NumbersAndAddresses {
    using NumbersAndAddresses::Answer;
    using NumbersAndAddresses::Argument;
    static void Argument(trace::TraceLine& line, const CameraDesc* camera);
    static void Answer(trace::TraceLine& line, float value);
    // BuildVertexBlock's: the mesh is read only where the build reads it, with an object to
    // build on.
    static void AllArguments(trace::TraceLine& line, const MeshSource* source, const ZGX_obj* object, Word flags);
};

TOLM_TRACING_WRAPPER(TracingDriver, FakeDriver, Driver, DriverRecordSummaries, TOLM_DRIVER_SLOTS);
using DriverOfThisBuild = TracingDriver;

}  // namespace tolm

#else

namespace tolm {
using DriverOfThisBuild = FakeDriver;
}

#endif
