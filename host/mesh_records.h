#pragma once
// The host's indexed meshes and the triangle vertex blocks built from them.
#include <cstddef>
#include <cstdint>

namespace tolm {

// One group of triangles sharing one vertex array; 28 bytes.
struct MeshGroup {
    std::uint8_t hostData[12];
    std::uint32_t stride;     // bytes from one vertex to the next
    std::uint32_t triangles;  // three indices each
    const std::uint8_t* vertices;
    const std::uint32_t* indices;
};

static_assert(sizeof(MeshGroup) == 28);
static_assert(offsetof(MeshGroup, stride) == 12);
static_assert(offsetof(MeshGroup, triangles) == 16);
static_assert(offsetof(MeshGroup, vertices) == 20);
static_assert(offsetof(MeshGroup, indices) == 24);

// The host's description of a mesh; only read while a block is built from it.
struct MeshSource {
    std::uint32_t groupCount;
    std::uint8_t hostData[8];
    const MeshGroup* groups;
};

static_assert(sizeof(MeshSource) == 16);
static_assert(offsetof(MeshSource, groupCount) == 0);
static_assert(offsetof(MeshSource, groups) == 12);

// One vertex entry of a block: the leading 12 bytes of a source vertex, not interpreted.
struct VertexEntry {
    std::uint32_t words[3];
};
static_assert(sizeof(VertexEntry) == 12);

inline constexpr std::uint32_t kEntriesPerTriangle = 3;
inline constexpr std::uint32_t kTriangleBytes = kEntriesPerTriangle * sizeof(VertexEntry);

// A flat triangle vertex array shared by reference count; on the process heap.
struct VertexBlock {
    std::uint32_t count;  // entries in data, three per triangle
    VertexEntry* data;
    std::uint32_t refs;
};

static_assert(sizeof(VertexBlock) == 12);
static_assert(offsetof(VertexBlock, count) == 0);
static_assert(offsetof(VertexBlock, data) == 4);
static_assert(offsetof(VertexBlock, refs) == 8);

}  // namespace tolm
