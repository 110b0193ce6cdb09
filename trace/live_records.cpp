/*
 * Defines the two live tables and passes each pointer made or released to its own, as a key that
 * is not read through.
 */
#include "trace/live_records.h"

#include "trace/live_table.h"

namespace tolm::trace {

LiveTable liveObjects;
LiveTable liveBlocks;

void NoteObjectMade(const void* object) { liveObjects.Add(object); }
void NoteObjectReleased(const void* object) { liveObjects.Remove(object); }
void NoteBlockBuilt(const VertexBlock* block) { liveBlocks.Add(block); }
void NoteBlockFreed(const VertexBlock* block) { liveBlocks.Remove(block); }

}  // namespace tolm::trace
