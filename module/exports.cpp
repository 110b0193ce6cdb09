#include "module/exports.h"

#include <new>

#include "collision/live_driver.h"
#include "driver/tracing_driver.h"
#include "host/host_library.h"
#include "platform/module_memory.h"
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

struct ExportArguments : trace::NumbersAndAddresses {
    using NumbersAndAddresses::Argument;
    static void Argument(trace::TraceLine& line, const DriverVariable& given) {
        line.Address(given.variable);
        if (given.variable == nullptr) return;
        line.Text(" holding ");
        line.Address(given.held);
    }
};

DriverInterface* CreateDriver() {
    if (theDriver == nullptr) {
        void* memory = platform::AllocateModuleMemory(sizeof(DriverOfFlavour));
        if (memory == nullptr) return nullptr;
        theDriver = new (memory) DriverOfFlavour();
    }
    return theDriver;
}

void DeleteDriver(DriverInterface** driverVariable) {
    if (driverVariable == nullptr) {
        // No variable at all: report it like any other misuse, and touch nothing.
        host::ReportMisuse(kDeleteMisuse);
        return;
    }
    if (*driverVariable == theDriver) {
        DriverInterface* driver = theDriver;
        theDriver = nullptr;
        // Trivially destructible: giving the memory back is all the clean-up there is.
        platform::FreeModuleMemory(driver);
    } else {
        // Only the live driver is ever freed: a stale or foreign pointer, or a null while a
        // driver is live, is reported and left alone.
        host::ReportMisuse(kDeleteMisuse);
    }
    *driverVariable = nullptr;
}

}  // namespace

extern "C" tolm::DriverInterface* ZGX_CreateDriver() {
    return trace::Traced<ExportArguments>({trace::Interface::Export, trace::kCreateDriverExport},
                                          [] { return CreateDriver(); });
}

extern "C" void ZGX_DeleteDriver(tolm::DriverInterface** driverVariable) {
    const DriverVariable given{driverVariable, driverVariable == nullptr ? nullptr : *driverVariable};
    trace::Traced<ExportArguments>(
        {trace::Interface::Export, trace::kDeleteDriverExport}, [&] { DeleteDriver(driverVariable); }, given);
}
