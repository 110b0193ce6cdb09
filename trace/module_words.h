#pragma once
// Which bytes a call reads that the module wrote itself. A recording holds what the host
// wrote, never what the module wrote: a replay that rebuilt the module's own bytes would hide
// the fault of a module that wrote them wrong. Only the module's floors know which of their
// writes the host may overwrite (an object's block words) and which records nobody edits (a
// block the module built), so the decision sits with the hooks, not with the recorder, which
// sees addresses and bytes alone. The words are kept while a recording is open, and only for
// records that the module made: a host's record may be freed and reused behind its back.
#include <cstdint>

#include "trace/recording.h"

namespace tolm::trace {

#if TOLM_TRACE

// The module has just written `words` 32-bit words at `at`, in a record that it made.
void NoteModuleWords(const void* at, std::uint32_t words);
// The record holding them is given back: its addresses may come again as the host's.
void ForgetModuleWords(const void* at, std::uint32_t words);
// The word holds what the module last wrote there; false for a word it never wrote or that
// someone else has changed since.
bool ModuleWordKept(const void* word);
// The module wrote the word at some time: the record is one that it made.
bool ModuleWordNoted(const void* word);
// Each of `words` words at `offset` into the block at `base` that does not hold what the module
// wrote there, recorded as read; those at `pointers` (offsets from `offset`) as pointers. A word
// recorded so is the host's until the module writes it again.
void RecordHostWordsRead(const void* base, std::uint32_t blockBytes, std::uint32_t offset, std::uint32_t words,
                         PointerOffsets pointers = {});

#else

inline void NoteModuleWords(const void*, std::uint32_t) {}
inline void ForgetModuleWords(const void*, std::uint32_t) {}
inline bool ModuleWordKept(const void*) { return false; }
inline bool ModuleWordNoted(const void*) { return false; }
inline void RecordHostWordsRead(const void*, std::uint32_t, std::uint32_t, std::uint32_t, PointerOffsets = {}) {}

#endif

}  // namespace tolm::trace
