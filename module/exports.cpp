#include "module/exports.h"

#include <new>

#include "collision/live_driver.h"
#include "driver/tracing_driver.h"
#include "host/host_library.h"
#include "platform/module_memory.h"
#include "trace/recording.h"
#include "trace/traced_call.h"

namespace {

using namespace tolm;

constexpr char kDeleteMisuse[] = "ZGX_DeleteDriver";

// ZGX_DeleteDriver's argument as the host passed it: the variable, and the driver that it held
// before the call nulled it.
struct DriverVariable {
    DriverInterface* const* variable;
    const DriverInterface* held;
};

struct DriverVariableSummary : trace::NumbersAndAddresses {
    using NumbersAndAddresses::Argument;
    static void Argument(trace::TraceLine& line, const DriverVariable& given) {
        line.Address(given.variable);
        if (given.variable == nullptr) return;
        line.Text(" holding ");
        line.Address(given.held);
    }
    // The variable and the driver it held, which the delete reads.
    static void Record(const DriverVariable& given) {
        trace::RecordArgument(given.variable);
        if (given.variable != nullptr) trace::RecordRead(given.variable, sizeof *given.variable, 0, 4, {0});
    }
};

void ReportMisuse() {
    trace::RecordHostCall(recording::HostFunction::Misuse, nullptr, nullptr, kDeleteMisuse);
    host::ReportMisuse(kDeleteMisuse);
}

DriverInterface* CreateDriver() {
    if (theDriver == nullptr) {
        void* memory = platform::AllocateModuleMemory(sizeof(DriverOfThisBuild));
        trace::RecordAllocation(recording::Heap::Module, sizeof(DriverOfThisBuild), memory,
                                recording::ValueKind::Driver);
        if (memory == nullptr) return nullptr;
        theDriver = new (memory) DriverOfThisBuild();
    }
    return theDriver;
}

void DeleteDriver(DriverInterface** driverVariable) {
    if (driverVariable == nullptr) {
        // No variable at all: report it like any other misuse, and touch nothing.
        ReportMisuse();
        return;
    }
    if (*driverVariable == theDriver) {
        DriverInterface* driver = theDriver;
        theDriver = nullptr;
        // Trivially destructible: giving the memory back is all the clean-up there is.
        trace::RecordFreed(recording::Heap::Module, driver);
        platform::FreeModuleMemory(driver);
    } else {
        // Only the live driver is ever freed: a stale or foreign pointer, or a null while a
        // driver is live, is reported and left alone.
        ReportMisuse();
    }
    *driverVariable = nullptr;
    trace::RecordWritten(driverVariable, 0, sizeof *driverVariable, recording::ValueKind::HostBlock);
}

}  // namespace

extern "C" tolm::DriverInterface* ZGX_CreateDriver() {
    return trace::Traced<DriverVariableSummary>({trace::Interface::Export, trace::kCreateDriverExport},
                                                [] { return CreateDriver(); });
}

extern "C" void ZGX_DeleteDriver(tolm::DriverInterface** driverVariable) {
    const DriverVariable given{driverVariable, driverVariable == nullptr ? nullptr : *driverVariable};
    trace::Traced<DriverVariableSummary>(
        {trace::Interface::Export, trace::kDeleteDriverExport}, [&] { DeleteDriver(driverVariable); }, given);
}
