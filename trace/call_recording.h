#pragma once
// The recorder's side of a traced call (trace/traced_call.h): opened before the call runs, its
// arguments noted, then closed with the answer and the call's line once the call is done. The
// record is written to the TOLM_RECORD file as it closes.
#include <cstdint>
#include <string_view>

#include "trace/call_sites.h"

namespace tolm::trace {

class TraceLine;

// False while no recording is open; then nothing else of the call is recorded. The first call
// opens the recording that TOLM_RECORD names, if it names one.
bool BeginCallRecord(const CallSite& site);
void RecordArgument(std::uint32_t number);
void RecordArgument(const void* address);
void RecordResult(std::uint32_t number);
void RecordResult(float number);
void RecordResult(const void* address);
void EndCallRecord(std::uint32_t sequenceNumber);

// True inside a call that the open recording records, on the thread that makes it: the
// recorder's lock is then held, so what the hooks keep for the recording needs no lock.
bool RecordingThisCall();

// " (object 3)" after an address that has an identity in the open recording, for the lines
// written during a recorded call.
void AppendIdentity(TraceLine& line, const void* address);

}  // namespace tolm::trace
