/*
 * Appends each host call to one list in this library and lets tests read it back by position. The
 * exported host functions go through Remember; the Mirv functions count, copy or clear what it
 * stored. The list has no lock, so calls and reads must not overlap between threads.
 */
#include "tools/host_library/recorded_calls.h"

#include <cstring>
#include <vector>

#include "host/host_library.h"

namespace {

RemoveItemObserver removeItemObserver;

std::vector<RecordedHostCall>& Record() {
    static std::vector<RecordedHostCall> calls;
    return calls;
}

void Remember(HostFunction function, std::uint32_t number, const char* text, void* first, void* second) {
    RecordedHostCall call{function, number, first, second, {}};
    // Copies at most 127 characters; the empty initializer has zeroed the text, so a longer format
    // is cut and still ends in a null.
    if (text != nullptr) std::strncpy(call.text, text, sizeof call.text - 1);
    Record().push_back(call);
}

}  // namespace

extern "C" {

void COM_message(char* format, ...) { Remember(HostFunction::Message, 0, format, nullptr, nullptr); }

void LG(std::uint32_t number, char* format, ...) { Remember(HostFunction::Log, number, format, nullptr, nullptr); }

void COM_SPO_RemoveItem(void* item, void* owner) {
    Remember(HostFunction::RemoveItem, 0, nullptr, item, owner);
    if (removeItemObserver != nullptr) removeItemObserver(item, owner);
}

CollisionDesignTemplate* COM_SPO_FreeCollisionDesignTemplate(CollisionDesignTemplate* designTemplate) {
    Remember(HostFunction::FreeDesignTemplate, 0, nullptr, designTemplate, nullptr);
    // The caller gets its own pointer back.
    return designTemplate;
}

std::uint32_t MirvRecordedCallCount() { return static_cast<std::uint32_t>(Record().size()); }

bool MirvRecordedCall(std::uint32_t index, RecordedHostCall* call) {
    if (index >= Record().size() || call == nullptr) return false;
    *call = Record()[index];
    return true;
}

void MirvClearRecord() { Record().clear(); }

void MirvObserveRemoveItem(RemoveItemObserver observer) { removeItemObserver = observer; }

}  // extern "C"
