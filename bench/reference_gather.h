#pragma once
// Gathers of a vertex block written without the module's wide stores, for the vertex block
// cases to be measured against. Each writes the leading 12 bytes of every indexed vertex of
// every group to out, in order.
#include "host/mesh_records.h"

namespace tolm::bench {

// The obvious loop, the group's fields held in locals so the copies need not reload them.
void ReferenceGather(const MeshSource& source, VertexEntry* out);

// One entry at a time as one 8-byte and one 4-byte SSE2 move: the module's loop before it
// wrote four entries as three 16-byte stores.
void SingleEntryGather(const MeshSource& source, VertexEntry* out);

}  // namespace tolm::bench
