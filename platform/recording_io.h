#pragma once
// What the tracing build's recorder asks of the operating system: memory of its own, never
// from the process heap that the host watches; a file that each finished call is written to
// at once, so that a host that crashes loses no call that had ended; and the few facts it
// needs to name the file. None of these touches the thread's last-error value.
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

inline constexpr unsigned kLongestPipeWaitMs = 2000;

enum class EnvironmentLookup { Unset, Set, TooLong };
// The variable's value with its terminating zero; Unset also when it is empty.
EnvironmentLookup EnvironmentValue(const char* name, char* buffer, std::size_t size);
std::uint32_t CurrentProcessId();
std::uint32_t CurrentThreadId();

}  // namespace tolm::platform
