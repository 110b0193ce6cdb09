#pragma once
// What a recording is made with: the TOLM_RECORD file, opened on the first call; the
// recorder's pages, where a call's record is put together; the lock that keeps one thread's
// call at a time; and the stop, for good, when the file cannot be written or the recorder's
// memory runs out. The host goes on as
// before whatever happens here.
#include <cstdint>

#include "trace/record_encoder.h"

namespace tolm::trace::capture {

// Taken again by the thread that holds it.
void Lock();
void Unlock();
bool HeldHere();

// Recording is off for good, or never was: nothing is to be taken, not even the lock.
bool Off();
// Under the lock: opens the recording that TOLM_RECORD names on the first call; true while it
// is being written.
bool Opened();
// True while the recording is being written.
bool Recording();
// Why the recording stopped: the host developer mends a file's place and a process's memory
// apart.
enum class StopCause { FileUnwritable, OutOfMemory };
// Once: the file then lacks its end record, which says that it is incomplete.
void Stop(StopCause cause);

// The bytes of the records being put together.
RecordEncoder& Records();
// The call record from `from` to the end of the bytes: in the file
// before the call returns, so that a host killed after it loses nothing of it. Stops when it
// cannot be written.
void WriteCallRecord(const RecordEncoder::Mark& from);
// At unload: the end record, and the file closed.
void Finish();

}  // namespace tolm::trace::capture
