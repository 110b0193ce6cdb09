/*
 * Copies the recorded host calls out in the order of their index, and recognizes a given message
 * or the report that a misused driver delete leaves.
 */
#pragma once
// Reading back what the module passed to the host's support library.
#include <string>
#include <vector>

#include "tools/host_library/recorded_calls.h"

namespace tolm::test {

inline std::vector<RecordedHostCall> HostCalls() {
    // Sized from the recorded count first, since each call is then written into its place.
    std::vector<RecordedHostCall> calls(MirvRecordedCallCount());
    for (std::uint32_t i = 0; i < calls.size(); ++i) MirvRecordedCall(i, &calls[i]);
    return calls;
}

inline bool IsMessage(const RecordedHostCall& call, const std::string& text) {
    return call.function == HostFunction::Message && text == call.text;
}

inline bool IsMisuseReport(const RecordedHostCall& call) {
    return call.function == HostFunction::Log && call.number == 0 && std::string(call.text) == "ZGX_DeleteDriver";
}

}  // namespace tolm::test
