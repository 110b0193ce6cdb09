#pragma once
// The test build of the host's support library, mirv.dll: it exports the four functions
// that the module imports and records every call, texts copied, for tests to read back.
#include <cstdint>

enum class HostFunction : std::uint32_t {
    Message = 1,             // COM_message
    Log = 2,                 // LG
    RemoveItem = 3,          // COM_SPO_RemoveItem
    FreeDesignTemplate = 4,  // COM_SPO_FreeCollisionDesignTemplate
};

struct RecordedHostCall {
    HostFunction function;
    std::uint32_t number;  // LG's first argument
    void* first;           // RemoveItem's item, FreeDesignTemplate's template
    void* second;          // RemoveItem's owner
    char text[128];        // the format text of COM_message and LG
};

// Runs inside COM_SPO_RemoveItem, once the call is recorded, so that a test can look at the
// owner as the host's store sees it at that moment.
using RemoveItemObserver = void (*)(void* item, void* owner);

extern "C" {
std::uint32_t MirvRecordedCallCount();
// Copies call number `index` (0 = oldest) to `call`; false when there is no such call.
bool MirvRecordedCall(std::uint32_t index, RecordedHostCall* call);
void MirvClearRecord();
// Null stops observing.
void MirvObserveRemoveItem(RemoveItemObserver observer);
}
