/*
 * Two plain loops that copy indexed vertices into one packed array, the groups end to end in
 * source order. One leaves the copy to memcpy; the other spells out the SSE2 moves and has a
 * version for packed vertices.
 */
#include "bench/reference_gather.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tolm::bench {

void ReferenceGather(const MeshSource& source, VertexEntry* out) {
    for (std::uint32_t g = 0; g < source.groupCount; ++g) {
        const MeshGroup& group = source.groups[g];
        const std::uint8_t* const vertices = group.vertices;
        const std::uint32_t* const indices = group.indices;
        const std::uint32_t stride = group.stride;
        const std::uint32_t entries = group.triangles * kEntriesPerTriangle;
        for (std::uint32_t i = 0; i < entries; ++i) {
            // The byte offset is a 32-bit product, so an index times the stride must stay below 4
            // GiB.
            std::memcpy(out + i, vertices + indices[i] * stride, sizeof(VertexEntry));
        }
        out += entries;
    }
}

namespace {

// An integral_constant as Stride makes the multiplication one by a constant. Returns the entry
// after the last written, or out unchanged for no triangles.
template <typename Stride>
VertexEntry* SingleEntryGroup(const MeshGroup& group, Stride stride, VertexEntry* out) {
    const std::uintptr_t vertices = reinterpret_cast<std::uintptr_t>(group.vertices);
    const std::uint32_t* index = group.indices;
    const std::uint32_t* const end = index + kEntriesPerTriangle * group.triangles;
    for (; index != end; ++index, ++out) {
        const auto* vertex = reinterpret_cast<const std::uint8_t*>(vertices + *index * stride);
        // Loads of 8 and 4 bytes end exactly with the entry; a 16-byte load would run past the
        // last packed vertex.
        const __m128i low = _mm_loadu_si64(vertex);
        const __m128i high = _mm_loadu_si32(vertex + 8);
        _mm_storeu_si64(out, low);
        _mm_storeu_si32(reinterpret_cast<std::uint8_t*>(out) + 8, high);
    }
    return out;
}

}  // namespace

void SingleEntryGather(const MeshSource& source, VertexEntry* out) {
    using PackedStride = std::integral_constant<std::uint32_t, sizeof(VertexEntry)>;
    for (std::uint32_t g = 0; g < source.groupCount; ++g) {
        const MeshGroup& group = source.groups[g];
        out = group.stride == PackedStride::value ? SingleEntryGroup(group, PackedStride{}, out)
                                                  : SingleEntryGroup(group, group.stride, out);
    }
}

}  // namespace tolm::bench
