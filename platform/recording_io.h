#pragma once
// What the tracing build's recorder asks of the operating system: memory of its own, never
// from the process heap that the host watches; a file that each finished call reaches at once,
// so that a host that crashes loses no call that had ended, either through a shared view of its
// pages (which outlive the process) or by a write; and the few facts it needs to name the file.
// None of these touches the thread's last-error value.
#include <cstddef>
#include <cstdint>

namespace tolm::platform {

// Zeroed pages, or null when there are none to be had.
void* MapPages(std::size_t bytes);
void UnmapPages(void* pages, std::size_t bytes);

using RecordingFile = std::intptr_t;
inline constexpr RecordingFile kNoRecordingFile = -1;

// Created or emptied for writing; kNoRecordingFile when that cannot be done or would harm the
// host, with `why` then set to a reason to add to the line that says so (empty when the system
// gave none). A pipe is taken only when something reads it; a device or a folder never.
RecordingFile CreateRecordingFile(const char* path, const char*& why);
// False when not every byte could be written (the disk full, the file gone, a pipe whose
// reader took nothing for kLongestPipeWaitMs): the host never waits longer than that a write.
bool WriteRecordingFile(RecordingFile file, const void* bytes, std::size_t count);

// A run of a record's bytes, where it lies.
struct RecordingPiece {
    const void* bytes;
    std::size_t count;
};
// The pieces one after another, gathered by the system rather than copied together first;
// false when not every byte could be written. The file may then end inside the pieces.
bool WriteRecordingPieces(RecordingFile file, const RecordingPiece* pieces, std::size_t count);
void CloseRecordingFile(RecordingFile file);

// Room ahead in a file that a view can map: its length made `length`, the bytes past its old
// end zeroed and taken from the disk now, so that a store into a view never meets a full disk.
// False when the disk has not that room (the length may then be anything: set it again) or the
// file is no disk file. Shrinking needs no view mapped.
bool ReserveRecordingFile(RecordingFile file, std::uint64_t length);
// The length made `length`, nothing reserved: what a later write adds goes after it.
bool CutRecordingFile(RecordingFile file, std::uint64_t length);
// A shared, writable view of the file's bytes from `offset` (a multiple of kRecordingViewGrain)
// on, whose stores are the file's even when the process is killed; null when the file cannot be
// mapped (a pipe, a FIFO).
void* MapRecordingView(RecordingFile file, std::uint64_t offset, std::size_t bytes);
void UnmapRecordingView(void* view, std::size_t bytes);
// The file's next write goes at `offset`.
bool SeekRecordingFile(RecordingFile file, std::uint64_t offset);

// False only in the benchmarks' build of the recorder that writes every record, timed beside
// the one that stores them into views.
#if defined(TOLM_RECORD_BY_WRITES)
inline constexpr bool kMapsRecordingFiles = false;
#else
inline constexpr bool kMapsRecordingFiles = true;
#endif

// Where a view may start: Windows' allocation granularity, which is also a whole number of
// Linux pages.
inline constexpr std::size_t kRecordingViewGrain = 64 * 1024;

inline constexpr unsigned kLongestPipeWaitMs = 2000;

enum class EnvironmentLookup { Unset, Set, TooLong };
// The variable's value with its terminating zero; Unset also when it is empty.
EnvironmentLookup EnvironmentValue(const char* name, char* buffer, std::size_t size);
std::uint32_t CurrentProcessId();
// A number of the calling thread's own while it lives, never 0.
std::uint32_t CurrentThreadId();

}  // namespace tolm::platform
