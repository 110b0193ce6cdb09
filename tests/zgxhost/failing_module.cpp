// Driver modules that fail a host session, for zgxhost's tests, one for each build:
//   TOLM_FAIL_CRASH_ON_CREATE  ZGX_CreateDriver writes through a null pointer;
//   TOLM_FAIL_CRASH_IN_SLOT    it hands out a driver whose every slot does;
//   TOLM_FAIL_NO_DRIVER        it gives no driver at all;
//   TOLM_FAIL_NEEDS_ABSENT     it imports a library that no folder has, so it never loads;
//   TOLM_FAIL_WRONG_COUNT      its objects' block data claims 0x55555556 triangles, whose
//                              36 bytes each are more than 32 bits count, and a buffer is
//                              filled with that many, as a module that believes its count would.
#include <cstdint>
#include <cstring>

#include "host/collision_records.h"
#include "host/object_interface.h"
#include "module/exports.h"
#include "platform/platform.h"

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

#if defined(TOLM_FAIL_WRONG_COUNT)
constexpr std::uint32_t kClaimedTriangles = 0x55555556;
constexpr int kDriverSlots = 178;
constexpr int kObjectSlots = 12;
using Slot = void (*)();

// Slots are called with the object first, as members are. GCC gives free functions the
// member convention too, and warns that it is meant for members.
#pragma GCC diagnostic ignored "-Wattributes"
std::uint32_t TOLM_THISCALL Zero(void*) { return 0; }
const char* TOLM_THISCALL Name(void*) { return "Wrong-count driver"; }
float viewProjection[16];
float* TOLM_THISCALL ViewProjection(void*) { return viewProjection; }
void TOLM_THISCALL TakeOne(void*, void*) {}
void TOLM_THISCALL Viewport(void*, float* a, float* b, float* c, float* d) { *a = *b = *c = *d = 0; }
void TOLM_THISCALL TakeThree(void*, void*, void*, void*) {}
std::uint32_t TOLM_THISCALL DeviceName(void*, char* buffer, std::uint32_t) {
    std::strcpy(buffer, "none");
    return 0;
}

std::uint32_t TOLM_THISCALL DoCommand(void*, std::uint32_t code, void* data) {
    if (code != tolm::CMD_GET_BLOCK_DATA) return 0;
    auto* request = static_cast<tolm::BlockRequest*>(data);
    if (request->triangles < kClaimedTriangles) {
        request->triangles = kClaimedTriangles;
        request->filled = 0;
        return 0;
    }
    for (std::uint32_t i = 0; i < kClaimedTriangles; ++i)
        std::memset(static_cast<char*>(request->buffer) + 36 * i, 0x55, 36);
    request->filled = 1;
    return 0;
}

struct Object {
    Slot* table;
    std::uint32_t words[16];  // the host hangs its collision data here
};
Slot objectTable[kObjectSlots];
Object object{objectTable, {}};
void* TOLM_THISCALL CreateObject(void*) { return &object; }

Slot driverTable[kDriverSlots];
struct Driver {
    Slot* table;
} driver{driverTable};

template <typename Function>
Slot AsSlot(Function function) {
    return reinterpret_cast<Slot>(function);
}

struct Tables {
    Tables() {
        for (Slot& slot : driverTable) slot = CrashingStore;
        for (Slot& slot : objectTable) slot = CrashingStore;
        driverTable[13] = AsSlot(Name);
        driverTable[15] = AsSlot(Zero);
        driverTable[16] = AsSlot(Zero);
        driverTable[24] = AsSlot(ViewProjection);
        driverTable[25] = AsSlot(TakeOne);
        driverTable[28] = AsSlot(Viewport);
        driverTable[78] = AsSlot(CreateObject);
        driverTable[79] = AsSlot(TakeThree);
        driverTable[126] = AsSlot(DeviceName);
        objectTable[11] = AsSlot(DoCommand);
    }
} tables;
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
#elif defined(TOLM_FAIL_CRASH_IN_SLOT) || defined(TOLM_FAIL_WRONG_COUNT)
    return reinterpret_cast<tolm::DriverInterface*>(&driver);
#else
    return nullptr;
#endif
}

extern "C" void ZGX_DeleteDriver(tolm::DriverInterface** driverVariable) { *driverVariable = nullptr; }
