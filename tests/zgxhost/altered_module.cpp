// tolm with one thing changed, for the replay to name: the real libtolm.so loaded behind
// these exports, its driver's table copied with one slot replaced.
//   TOLM_ALTER_CAMERA_BIT          SetCamera leaves one bit of the view-projection flipped
//   TOLM_ALTER_FREE_ORDER          ReleaseVertexBlock frees the block before its entries
//   TOLM_ALTER_CONSTANT_ANSWER     slot 15 answers 641 in place of 640
//   TOLM_ALTER_MISSING_HOST_CALL   DoEnumDevices passes no message to the host
//   TOLM_ALTER_CRASH_IN_SLOT       slot 16 crashes
#include <dlfcn.h>

#include <cstdint>
#include <cstring>

#include "host/driver_interface.h"
#include "host/mesh_records.h"
#include "platform/platform.h"

namespace {

using tolm::DriverInterface;
using Word = std::uint32_t;

constexpr unsigned kSlots = 178;

using Create = DriverInterface* (*)();
using Delete = void (*)(DriverInterface**);

void* real = dlopen(TOLM_REAL_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
void* table[kSlots];
void* const* realTable = nullptr;

template <typename Slot>
Slot Original(unsigned slot) {
    return reinterpret_cast<Slot>(realTable[slot]);
}

[[maybe_unused]] void __attribute__((thiscall)) SetCameraFlipped(void* self, const void* camera) {
    Original<void(__attribute__((thiscall))*)(void*, const void*)>(25)(self, camera);
    auto* product = Original<std::uint32_t*(__attribute__((thiscall))*)(void*)>(24)(self);
    product[5] ^= 1;
}

[[maybe_unused]] void __attribute__((thiscall))
ReleaseFreeingBlockFirst(void* self, tolm::VertexBlock* block, void* owner) {
    if (block == nullptr || block->refs != 1) {
        Original<void(__attribute__((thiscall))*)(void*, tolm::VertexBlock*, void*)>(81)(self, block, owner);
        return;
    }
    void* data = block->data;
    HeapFree(GetProcessHeap(), 0, block);
    HeapFree(GetProcessHeap(), 0, data);
}

[[maybe_unused]] Word __attribute__((thiscall)) AnswersOneMore(void*) { return 641; }

[[maybe_unused]] Word __attribute__((thiscall)) EnumeratesSilently(void*, Word, Word) { return 1; }

[[maybe_unused]] Word __attribute__((thiscall)) Crashes(void*) {
    *static_cast<volatile Word*>(nullptr) = 1;
    return 0;
}

}  // namespace

extern "C" DriverInterface* ZGX_CreateDriver() {
    if (real == nullptr) return nullptr;
    DriverInterface* driver = reinterpret_cast<Create>(dlsym(real, "ZGX_CreateDriver"))();
    if (driver == nullptr) return nullptr;
    realTable = *reinterpret_cast<void* const**>(driver);
    std::memcpy(table, realTable, sizeof table);
#if defined(TOLM_ALTER_CAMERA_BIT)
    table[25] = reinterpret_cast<void*>(&SetCameraFlipped);
#elif defined(TOLM_ALTER_FREE_ORDER)
    table[81] = reinterpret_cast<void*>(&ReleaseFreeingBlockFirst);
#elif defined(TOLM_ALTER_CONSTANT_ANSWER)
    table[15] = reinterpret_cast<void*>(&AnswersOneMore);
#elif defined(TOLM_ALTER_MISSING_HOST_CALL)
    table[0] = reinterpret_cast<void*>(&EnumeratesSilently);
#elif defined(TOLM_ALTER_CRASH_IN_SLOT)
    table[16] = reinterpret_cast<void*>(&Crashes);
#endif
    *reinterpret_cast<void**>(driver) = table;
    return driver;
}

extern "C" void ZGX_DeleteDriver(DriverInterface** driver) {
    if (driver != nullptr && *driver != nullptr) *reinterpret_cast<void* const**>(*driver) = realTable;
    reinterpret_cast<Delete>(dlsym(real, "ZGX_DeleteDriver"))(driver);
}
