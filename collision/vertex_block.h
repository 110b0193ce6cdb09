#pragma once
// Shared triangle vertex blocks, built from the host's indexed meshes.

namespace tolm {

struct MeshSource;
struct VertexBlock;
class ZGX_obj;

void BuildVertexBlock(const MeshSource* source, ZGX_obj* object);
VertexBlock* AddRefVertexBlock(VertexBlock* block);
void ReleaseVertexBlock(VertexBlock* block);

}  // namespace tolm
