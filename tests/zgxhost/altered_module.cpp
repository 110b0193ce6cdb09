// tolm with one thing changed, for the replay to name: its driver's table copied with one slot
// replaced. Natively the real libtolm.so is loaded behind these exports; on Windows tolm's own
// code is linked in, so that its heap and debugger calls are this module's imports, and
// altered_module.def gives these functions the export names and ordinals.
//   TOLM_ALTER_CAMERA_BIT            SetCamera leaves one bit of the view-projection flipped
//   TOLM_ALTER_FREE_ORDER            ReleaseVertexBlock frees the block before its entries
//   TOLM_ALTER_CONSTANT_ANSWER       slot 15 answers 641 in place of 640
//   TOLM_ALTER_MISSING_HOST_CALL     DoEnumDevices passes no message to the host
//   TOLM_ALTER_CRASH_IN_SLOT         slot 16 crashes
//   TOLM_ALTER_EXTRA_DEBUGGER_TEXT   slot 15 also writes a line to the debugger output
//   TOLM_ALTER_EXTRA_ALLOCATION      BuildVertexBlock first allocates 16 bytes of its own, and keeps them
//   TOLM_ALTER_SWAPPED_TRIANGLES     BuildVertexBlock gives the block's first two triangles in the other order
//   TOLM_ALTER_MISSING_FREE          ReleaseVertexBlock frees the block but not its entries
//   TOLM_ALTER_SHORT_ROOM_FILLED     its objects' block data says a buffer too small was filled
#include <cstdint>
#include <cstring>

#include "host/collision_records.h"
#include "host/driver_interface.h"
#include "host/mesh_records.h"
#include "host/object_interface.h"
#include "host/object_words.h"
#include "platform/platform.h"

#if defined(_WIN32)
#include "module/exports.h"
#define TOLM_ALTERED(name) Altered##name
#else
#include <dlfcn.h>
#define TOLM_ALTERED(name) name
#endif

namespace {

using tolm::DriverInterface;
using Word = std::uint32_t;

constexpr unsigned kSlots = 178;

using Create = DriverInterface* (*)();
using Delete = void (*)(DriverInterface**);

#if defined(_WIN32)
const Create realCreate = &ZGX_CreateDriver;
const Delete realDelete = &ZGX_DeleteDriver;
constexpr bool kRealLoaded = true;
#else
void* const real = dlopen(TOLM_REAL_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
const auto realCreate = real == nullptr ? nullptr : reinterpret_cast<Create>(dlsym(real, "ZGX_CreateDriver"));
const auto realDelete = real == nullptr ? nullptr : reinterpret_cast<Delete>(dlsym(real, "ZGX_DeleteDriver"));
const bool kRealLoaded = realCreate != nullptr && realDelete != nullptr;
#endif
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

[[maybe_unused]] void* kept;

using Build = void(__attribute__((thiscall))*)(void*, const tolm::MeshSource*, void*, Word);

[[maybe_unused]] void __attribute__((thiscall))
BuildAllocatingMore(void* self, const tolm::MeshSource* source, void* object, Word flags) {
    // Kept for the driver's lifetime, as a cache would be; no function-local static, whose
    // guard may allocate too.
    if (kept == nullptr) kept = HeapAlloc(GetProcessHeap(), 0, 16);
    Original<Build>(79)(self, source, object, flags);
}

[[maybe_unused]] void __attribute__((thiscall))
BuildSwappingTriangles(void* self, const tolm::MeshSource* source, void* object, Word flags) {
    Original<Build>(79)(self, source, object, flags);
    tolm::ObjectWords words;
    std::memcpy(&words, static_cast<const std::uint8_t*>(object) + tolm::kObjectWordsAt, sizeof words);
    tolm::VertexBlock* block = words.vertexBlock;
    if (block == nullptr || block->count < 2 * tolm::kEntriesPerTriangle) return;
    std::uint8_t first[tolm::kTriangleBytes];
    auto* data = reinterpret_cast<std::uint8_t*>(block->data);
    std::memcpy(first, data, sizeof first);
    std::memmove(data, data + sizeof first, sizeof first);
    std::memcpy(data + sizeof first, first, sizeof first);
}

[[maybe_unused]] void __attribute__((thiscall))
ReleaseKeepingEntries(void* self, tolm::VertexBlock* block, void* owner) {
    if (block == nullptr || block->refs != 1) {
        Original<void(__attribute__((thiscall))*)(void*, tolm::VertexBlock*, void*)>(81)(self, block, owner);
        return;
    }
    HeapFree(GetProcessHeap(), 0, block);
}

// The objects' table, as the driver's: a copy with one slot replaced.
void* objectTable[tolm::kObjectSlotCount];
void* const* realObjectTable = nullptr;

using Command = Word(__attribute__((thiscall))*)(void*, Word, void*);

[[maybe_unused]] Word __attribute__((thiscall)) CommandFillingShortRoom(void* self, Word code, void* data) {
    const Word answer = reinterpret_cast<Command>(realObjectTable[11])(self, code, data);
    auto* request = static_cast<tolm::BlockRequest*>(data);
    if (code == tolm::CMD_GET_BLOCK_DATA && request->filled == 0 && request->triangles > 0) request->filled = 1;
    return answer;
}

[[maybe_unused]] void* __attribute__((thiscall)) CreateObjectFillingShortRoom(void* self) {
    void* object = Original<void*(__attribute__((thiscall))*)(void*)>(78)(self);
    if (object == nullptr) return nullptr;
    realObjectTable = *static_cast<void* const**>(object);
    std::memcpy(objectTable, realObjectTable, sizeof objectTable);
    objectTable[11] = reinterpret_cast<void*>(&CommandFillingShortRoom);
    *static_cast<void**>(object) = objectTable;
    return object;
}

[[maybe_unused]] Word __attribute__((thiscall)) AnswersOneMore(void*) { return 641; }

[[maybe_unused]] Word __attribute__((thiscall)) AnswersAndSaysSo(void* self) {
    OutputDebugStringA("Tolm.dll: slot 15 says more than tolm does\n");
    return Original<Word(__attribute__((thiscall))*)(void*)>(15)(self);
}

[[maybe_unused]] Word __attribute__((thiscall)) EnumeratesSilently(void*, Word, Word) { return 1; }

[[maybe_unused]] Word __attribute__((thiscall)) Crashes(void*) {
    *static_cast<volatile Word*>(nullptr) = 1;
    return 0;
}

}  // namespace

extern "C" DriverInterface* TOLM_ALTERED(ZGX_CreateDriver)() {
    if (!kRealLoaded) return nullptr;
    DriverInterface* driver = realCreate();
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
#elif defined(TOLM_ALTER_EXTRA_DEBUGGER_TEXT)
    table[15] = reinterpret_cast<void*>(&AnswersAndSaysSo);
#elif defined(TOLM_ALTER_EXTRA_ALLOCATION)
    table[79] = reinterpret_cast<void*>(&BuildAllocatingMore);
#elif defined(TOLM_ALTER_SWAPPED_TRIANGLES)
    table[79] = reinterpret_cast<void*>(&BuildSwappingTriangles);
#elif defined(TOLM_ALTER_MISSING_FREE)
    table[81] = reinterpret_cast<void*>(&ReleaseKeepingEntries);
#elif defined(TOLM_ALTER_SHORT_ROOM_FILLED)
    table[78] = reinterpret_cast<void*>(&CreateObjectFillingShortRoom);
#endif
    *reinterpret_cast<void**>(driver) = table;
    return driver;
}

extern "C" void TOLM_ALTERED(ZGX_DeleteDriver)(DriverInterface** driver) {
    if (driver != nullptr && *driver != nullptr) *reinterpret_cast<void* const**>(*driver) = realTable;
    realDelete(driver);
}
