#pragma once
// The gather of a vertex block written the obvious way, for the vertex block cases to be
// measured against.
#include "host/mesh_records.h"

namespace tolm::bench {

// Writes the leading 12 bytes of every indexed vertex of every group to out, in order.
void ReferenceGather(const MeshSource& source, VertexEntry* out);

}  // namespace tolm::bench
