#pragma once
// Where the module's floors tell the tracing build's recorder what a call read, what the
// environment answered and what the call gave back (host/recording_format.md). Each hook sits
// where the module does the thing it records, so that the recording reads exactly the bytes
// that the module reads. While no recording is open they return at once; the default build
// compiles them to nothing.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "host/recording_format.h"
#include "trace/flavour.h"

namespace tolm::trace {

// Pointer words among recorded bytes, by their offsets from the bytes' start.
using PointerOffsets = std::initializer_list<std::uint32_t>;

#if TOLM_TRACE

// `bytes` at `offset` into the host's block at `base`, which is `blockBytes` long.
void RecordRead(const void* base, std::uint32_t blockBytes, std::uint32_t offset, std::uint32_t bytes,
                PointerOffsets pointers = {});
// The same for bytes that nothing changes or frees before the call returns (a mesh's index
// array): a large run is written to the file from where it lies as the call ends, not copied.
void RecordSteadyRead(const void* base, std::uint32_t blockBytes, std::uint32_t offset, std::uint32_t bytes);
// `words` pointer words at `offset` into the host's block at `base`.
void RecordPointersRead(const void* base, std::uint32_t blockBytes, std::uint32_t offset, std::uint32_t words);
// Bytes that the call wrote into `base`, or that it hands out there; an address seen first
// here is an identity of `kind`.
void RecordWritten(const void* base, std::uint32_t offset, std::uint32_t bytes, recording::ValueKind kind,
                   PointerOffsets pointers = {});
// A group of a build, as its gather copies it: `entries` entries, each the leading 12 bytes of
// the vertex at index × stride from `vertices`, the indices at `indices`.
void RecordGroupGathered(const void* vertices, std::uint32_t stride, const std::uint32_t* indices,
                         std::uint32_t entries);
// The block data that the build gathered from the groups just noted: kept whole when it is
// short; else as a digest of each page, and the vertices of each group that it copied.
void RecordGathered(const void* data, std::uint32_t bytes);
void RecordAllocation(recording::Heap heap, std::size_t bytes, const void* given, recording::ValueKind kind);
void RecordFreed(recording::Heap heap, const void* block);
void RecordHostCall(recording::HostFunction function, const void* first, const void* second, const char* text);
// At unload: the recording says that it is whole.
void EndRecording();

#else

inline void RecordRead(const void*, std::uint32_t, std::uint32_t, std::uint32_t, PointerOffsets = {}) {}
inline void RecordSteadyRead(const void*, std::uint32_t, std::uint32_t, std::uint32_t) {}
inline void RecordPointersRead(const void*, std::uint32_t, std::uint32_t, std::uint32_t) {}
inline void RecordWritten(const void*, std::uint32_t, std::uint32_t, recording::ValueKind, PointerOffsets = {}) {}
inline void RecordGroupGathered(const void*, std::uint32_t, const std::uint32_t*, std::uint32_t) {}
inline void RecordGathered(const void*, std::uint32_t) {}
inline void RecordAllocation(recording::Heap, std::size_t, const void*, recording::ValueKind) {}
inline void RecordFreed(recording::Heap, const void*) {}
inline void RecordHostCall(recording::HostFunction, const void*, const void*, const char*) {}
inline void EndRecording() {}

#endif

}  // namespace tolm::trace
