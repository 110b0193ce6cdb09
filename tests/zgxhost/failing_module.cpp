// Driver modules that fail a host session, for zgxhost's tests, one a build:
//   TOLM_FAIL_CRASH_ON_CREATE  ZGX_CreateDriver writes through a null pointer;
//   TOLM_FAIL_CRASH_IN_SLOT    it hands out a driver whose every slot does;
//   TOLM_FAIL_NO_DRIVER        it gives no driver at all;
//   TOLM_FAIL_NEEDS_ABSENT     it imports a library that no folder has, so it never loads.
#include "module/exports.h"

namespace {

// Read through a volatile pointer, so the compiler cannot see the null and must emit the store.
int* volatile nowhere = nullptr;

extern "C" __attribute__((noinline, used)) void CrashingStore() { *nowhere = 1; }

#if defined(TOLM_FAIL_CRASH_IN_SLOT)
constexpr int kSlotCount = 178;

struct CrashingTable {
    void (*slots[kSlotCount])();
    CrashingTable() {
        for (auto& slot : slots) slot = CrashingStore;
    }
};
CrashingTable table;

// A driver is a pointer to its slot table, whatever the slots take: none of them returns.
struct CrashingDriver {
    CrashingTable* table;
} driver{&table};
#endif

}  // namespace

#if defined(TOLM_FAIL_NEEDS_ABSENT)
extern "C" void AbsentFunction();
#endif

extern "C" tolm::DriverInterface* ZGX_CreateDriver() {
#if defined(TOLM_FAIL_NEEDS_ABSENT)
    AbsentFunction();
    return nullptr;
#elif defined(TOLM_FAIL_CRASH_ON_CREATE)
    CrashingStore();
    return nullptr;
#elif defined(TOLM_FAIL_CRASH_IN_SLOT)
    return reinterpret_cast<tolm::DriverInterface*>(&driver);
#else
    return nullptr;
#endif
}

extern "C" void ZGX_DeleteDriver(tolm::DriverInterface** driverVariable) { *driverVariable = nullptr; }
