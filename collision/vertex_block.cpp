#include "collision/vertex_block.h"

namespace tolm {

void BuildVertexBlock(const MeshSource*, ZGX_obj*) {}

VertexBlock* AddRefVertexBlock(VertexBlock* block) { return block; }

void ReleaseVertexBlock(VertexBlock*) {}

}  // namespace tolm
