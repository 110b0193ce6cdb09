#pragma once
// Shared triangle vertex blocks, built from the host's indexed meshes. Null arguments do
// nothing.
namespace tolm {

struct MeshSource;
struct VertexBlock;
class ZGX_obj;

// Hangs a new block with one reference on the object. When the block cannot be had, or its
// array would not fit in 32 bits, the object holds no block and nothing is allocated.
void BuildVertexBlock(const MeshSource* source, ZGX_obj* object);
VertexBlock* AddRefVertexBlock(VertexBlock* block);
// The last reference frees the block and its array.
void ReleaseVertexBlock(VertexBlock* block);

}  // namespace tolm
