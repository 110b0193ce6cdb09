#include "collision/vertex_block.h"

#include <emmintrin.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

#include "collision/scene_object.h"
#include "host/mesh_records.h"
#include "platform/process_heap.h"
#include "trace/live_records.h"

namespace tolm {
namespace {

constexpr std::uint32_t kMostTriangles = std::numeric_limits<std::uint32_t>::max() / kTriangleBytes;

// The triangle total of all groups, or nothing when its array would not fit in 32 bits.
std::optional<std::uint32_t> TriangleTotal(const MeshSource& source) {
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < source.groupCount; ++i) {
        total += source.groups[i].triangles;
        if (total > kMostTriangles) return std::nullopt;
    }
    return static_cast<std::uint32_t>(total);
}

// Moved as 8 + 4 bytes through SSE2 loads and stores, so the copy takes at most one general
// register: a plain memcpy, where the compiler realigns the stack (mingw), goes through three
// and pushes the gather loop's pointers out to the stack.
void CopyEntry(const void* vertex, VertexEntry* out) {
    const __m128i low = _mm_loadu_si64(vertex);
    const __m128i high = _mm_loadu_si32(static_cast<const std::uint8_t*>(vertex) + 8);
    _mm_storeu_si64(out, low);
    _mm_storeu_si32(reinterpret_cast<std::uint8_t*>(out) + 8, high);
}

// Copies the leading 12 bytes of each indexed vertex, triangle after triangle. Addresses are
// worked out in 32-bit arithmetic, as the host computes them. Packed vertices get a copy of
// the loop of their own, with the stride a constant the compiler folds.
template <typename Stride>
VertexEntry* GatherGroup(const MeshGroup& group, Stride stride, VertexEntry* out) {
    const std::uintptr_t vertices = reinterpret_cast<std::uintptr_t>(group.vertices);
    const std::uint32_t* index = group.indices;
    const std::uint32_t* const end = index + kEntriesPerTriangle * group.triangles;
    for (; index != end; ++index, ++out) {
        const std::uint32_t offset = *index * stride;
        CopyEntry(reinterpret_cast<const void*>(vertices + offset), out);
    }
    return out;
}

void GatherTriangles(const MeshSource& source, VertexEntry* out) {
    using PackedStride = std::integral_constant<std::uint32_t, sizeof(VertexEntry)>;
    for (std::uint32_t i = 0; i < source.groupCount; ++i) {
        const MeshGroup& group = source.groups[i];
        // An empty group's arrays need not exist.
        if (group.triangles == 0) continue;
        out = group.stride == PackedStride::value ? GatherGroup(group, PackedStride{}, out)
                                                  : GatherGroup(group, group.stride, out);
    }
}

}  // namespace

void BuildVertexBlock(const MeshSource* source, ZGX_obj* object) {
    if (source == nullptr || object == nullptr) return;
    // Both words are null unless a whole block is built, so a failed build leaves nothing for
    // the teardown to release and nothing for the block-data command to read.
    object->vertexBlock = nullptr;
    object->secondVertexBlock = nullptr;

    const std::optional<std::uint32_t> triangles = TriangleTotal(*source);
    if (!triangles) return;
    auto* block = static_cast<VertexBlock*>(AllocateFromProcessHeap(sizeof(VertexBlock)));
    if (block == nullptr) return;
    auto* data = static_cast<VertexEntry*>(AllocateFromProcessHeap(*triangles * kTriangleBytes));
    if (data == nullptr) {
        FreeToProcessHeap(block);
        return;
    }
    GatherTriangles(*source, data);
    block->count = *triangles * kEntriesPerTriangle;
    block->data = data;
    block->refs = 1;
    object->vertexBlock = block;
    trace::NoteBlockBuilt(block);
}

VertexBlock* AddRefVertexBlock(VertexBlock* block) {
    if (block != nullptr) ++block->refs;
    return block;
}

void ReleaseVertexBlock(VertexBlock* block) {
    if (block == nullptr || --block->refs != 0) return;
    trace::NoteBlockFreed(block);
    FreeToProcessHeap(block->data);
    FreeToProcessHeap(block);
}

}  // namespace tolm
