#pragma once
// The scene objects and vertex blocks that the module has made and not yet given back. The
// tracing build keeps them for its unload summary; the default build keeps nothing, and
// these calls compile to nothing there.
#include "trace/flavour.h"

namespace tolm {
struct VertexBlock;
}

namespace tolm::trace {

#if TOLM_TRACE

class LiveTable;
extern LiveTable liveObjects;
extern LiveTable liveBlocks;

void NoteObjectMade(const void* object);
void NoteObjectReleased(const void* object);
void NoteBlockBuilt(const VertexBlock* block);
void NoteBlockFreed(const VertexBlock* block);

#else

inline void NoteObjectMade(const void*) {}
inline void NoteObjectReleased(const void*) {}
inline void NoteBlockBuilt(const VertexBlock*) {}
inline void NoteBlockFreed(const VertexBlock*) {}

#endif

}  // namespace tolm::trace
