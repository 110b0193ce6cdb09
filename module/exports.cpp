#include "module/exports.h"

#include <new>

#include "collision/live_driver.h"
#include "driver/fake_driver.h"
#include "host/host_library.h"
#include "platform/module_memory.h"

namespace {
constexpr char kDeleteMisuse[] = "ZGX_DeleteDriver";
}

extern "C" tolm::DriverInterface* ZGX_CreateDriver() {
    using namespace tolm;
    if (theDriver == nullptr) {
        void* memory = platform::AllocateModuleMemory(sizeof(FakeDriver));
        if (memory == nullptr) return nullptr;
        theDriver = new (memory) FakeDriver();
    }
    return theDriver;
}

extern "C" void ZGX_DeleteDriver(tolm::DriverInterface** driverVariable) {
    using namespace tolm;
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
