#include "collision/vertex_block.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

#include "collision/scene_object.h"
#include "host/mesh_records.h"
#include "platform/process_heap.h"
#include "trace/live_records.h"
#include "trace/module_words.h"
#include "trace/recording.h"

namespace tolm {
namespace {

constexpr std::uint32_t kMostTriangles = std::numeric_limits<std::uint32_t>::max() / kTriangleBytes;

// The triangle total of all groups, or nothing when its array would not fit in 32 bits.
std::optional<std::uint32_t> TriangleTotal(const MeshSource& source) {
    trace::RecordRead(&source, sizeof source, offsetof(MeshSource, groupCount), 4);
    trace::RecordRead(&source, sizeof source, offsetof(MeshSource, groups), 4, {0});
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < source.groupCount; ++i) {
        trace::RecordRead(source.groups, source.groupCount * sizeof(MeshGroup),
                          i * sizeof(MeshGroup) + offsetof(MeshGroup, triangles), 4);
        total += source.groups[i].triangles;
        if (total > kMostTriangles) return std::nullopt;
    }
    return static_cast<std::uint32_t>(total);
}

// A group's vertices, vertex k at k × stride bytes from the start in 32-bit arithmetic, as
// the host computes the addresses.
template <typename Stride>
struct Vertices {
    std::uintptr_t start;
    Stride stride;

    const std::uint8_t* operator[](std::uint32_t index) const {
        return reinterpret_cast<const std::uint8_t*>(start + index * stride);
    }
};

// Moved as 8 + 4 bytes through SSE2 loads and stores, so the copy takes at most one general
// register: a plain memcpy, where the compiler realigns the stack (mingw), goes through three
// and pushes the gather loop's pointers out to the stack.
void CopyEntry(const std::uint8_t* vertex, VertexEntry* out) {
    const __m128i low = _mm_loadu_si64(vertex);
    const __m128i high = _mm_loadu_si32(vertex + 8);
    _mm_storeu_si64(out, low);
    _mm_storeu_si32(reinterpret_cast<std::uint8_t*>(out) + 8, high);
}

// Four entries as three 16-byte stores. Each vertex is read as 8 + 4 or 4 + 8 bytes, never
// past its 12: the last vertex of the host's array may end its allocation. Each address is
// formed just before its loads, so that the four need not be held in registers at once.
template <typename Stride>
[[gnu::always_inline]] inline void CopyFourEntries(const Vertices<Stride>& vertices, const std::uint32_t* index,
                                                   VertexEntry* out) {
    const std::uint8_t* vertex = vertices[index[0]];
    const __m128i a01 = _mm_loadu_si64(vertex);
    const __m128i a2 = _mm_loadu_si32(vertex + 8);
    vertex = vertices[index[1]];
    const __m128i b0 = _mm_loadu_si32(vertex);
    const __m128i b12 = _mm_loadu_si64(vertex + 4);
    vertex = vertices[index[2]];
    const __m128i c01 = _mm_loadu_si64(vertex);
    const __m128i c2 = _mm_loadu_si32(vertex + 8);
    vertex = vertices[index[3]];
    const __m128i d0 = _mm_loadu_si32(vertex);
    const __m128i d12 = _mm_loadu_si64(vertex + 4);
    auto* lines = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(lines, _mm_unpacklo_epi64(a01, _mm_unpacklo_epi32(a2, b0)));
    _mm_storeu_si128(lines + 1, _mm_unpacklo_epi64(b12, c01));
    _mm_storeu_si128(lines + 2, _mm_unpacklo_epi64(_mm_unpacklo_epi32(c2, d0), d12));
}

// Asks for the vertices of the four entries at index.
template <typename Stride>
[[gnu::always_inline]] inline void PrefetchFour(const Vertices<Stride>& vertices, const std::uint32_t* index) {
    _mm_prefetch(reinterpret_cast<const char*>(vertices[index[0]]), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(vertices[index[1]]), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(vertices[index[2]]), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(vertices[index[3]]), _MM_HINT_T0);
}

// Prefetching pays where the vertices come from memory; on a group whose vertices fit in the
// caches its extra work per entry costs more than it saves. Without a vertex count, the bytes
// the group's entries could reach stand for the size of its vertex data.
constexpr std::uint64_t kPrefetchFromVertexBytes = 4u << 20;
// Entries ahead, enough to cover a miss to memory at the gather's pace.
constexpr std::uint32_t kPrefetchAhead = 32;

// Copies the leading 12 bytes of each indexed vertex, triangle after triangle. Packed
// vertices get a copy of the loop of their own, with the stride a constant the compiler
// folds. Out of line, so the loop has the registers to itself.
template <bool kPrefetch, typename Stride>
[[gnu::noinline]] VertexEntry* GatherGroup(const MeshGroup& group, Stride stride, VertexEntry* out) {
    const Vertices<Stride> vertices{reinterpret_cast<std::uintptr_t>(group.vertices), stride};
    const std::uint32_t* index = group.indices;
    const std::uint32_t* const end = index + kEntriesPerTriangle * group.triangles;

    // Single entries up to the first 16-byte boundary of the output (the heap may hand out
    // 8-aligned blocks), so that no wide store splits a cache line.
    for (auto head = (reinterpret_cast<std::uintptr_t>(out) & 15) / 4; head != 0 && index != end; --head) {
        CopyEntry(vertices[*index++], out++);
    }
    if constexpr (kPrefetch) {
        // The indices read for the prefetches stay inside the group's.
        for (; end - index >= std::ptrdiff_t{kPrefetchAhead + 4}; index += 4, out += 4) {
            PrefetchFour(vertices, index + kPrefetchAhead);
            CopyFourEntries(vertices, index, out);
        }
    }
    for (; end - index >= 4; index += 4, out += 4) CopyFourEntries(vertices, index, out);
    for (; index != end; ++index) CopyEntry(vertices[*index], out++);
    return out;
}

template <typename Stride>
VertexEntry* GatherGroup(const MeshGroup& group, Stride stride, VertexEntry* out) {
    const std::uint64_t reachableBytes = std::uint64_t{kEntriesPerTriangle} * group.triangles * stride;
    return reachableBytes >= kPrefetchFromVertexBytes ? GatherGroup<true>(group, stride, out)
                                                      : GatherGroup<false>(group, stride, out);
}

void GatherTriangles(const MeshSource& source, VertexEntry* out) {
    using PackedStride = std::integral_constant<std::uint32_t, sizeof(VertexEntry)>;
    for (std::uint32_t i = 0; i < source.groupCount; ++i) {
        const MeshGroup& group = source.groups[i];
        // An empty group's arrays need not exist.
        if (group.triangles == 0) continue;
        // What the gather reads of the group; the vertices it copies are the block's data.
        const std::uint32_t groupsBytes = source.groupCount * sizeof(MeshGroup);
        trace::RecordRead(source.groups, groupsBytes, i * sizeof(MeshGroup) + offsetof(MeshGroup, stride), 4);
        trace::RecordRead(source.groups, groupsBytes, i * sizeof(MeshGroup) + offsetof(MeshGroup, vertices), 8, {0, 4});
        const std::uint32_t indexBytes = group.triangles * kEntriesPerTriangle * sizeof(std::uint32_t);
        trace::RecordSteadyRead(group.indices, indexBytes, 0, indexBytes);
        trace::RecordGroupGathered(group.vertices, group.stride, group.indices, group.triangles * kEntriesPerTriangle);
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
    struct BlockWordsWritten {
        const ZGX_obj* object;
        ~BlockWordsWritten() {
            const std::uint32_t at = kObjectWordsAt + offsetof(ObjectWords, vertexBlock);
            trace::RecordWritten(object, at, 8, recording::ValueKind::Object, {0, 4});
            trace::NoteModuleWords(reinterpret_cast<const std::uint8_t*>(object) + at, 2);
        }
    } const blockWords{object};

    const std::optional<std::uint32_t> triangles = TriangleTotal(*source);
    if (!triangles) return;
    auto* block = static_cast<VertexBlock*>(AllocateFromProcessHeap(sizeof(VertexBlock)));
    trace::RecordAllocation(recording::Heap::Process, sizeof(VertexBlock), block, recording::ValueKind::Block);
    if (block == nullptr) return;
    auto* data = static_cast<VertexEntry*>(AllocateFromProcessHeap(*triangles * kTriangleBytes));
    trace::RecordAllocation(recording::Heap::Process, *triangles * kTriangleBytes, data,
                            recording::ValueKind::BlockData);
    if (data == nullptr) {
        trace::RecordFreed(recording::Heap::Process, block);
        FreeToProcessHeap(block);
        return;
    }
    GatherTriangles(*source, data);
    block->count = *triangles * kEntriesPerTriangle;
    block->data = data;
    block->refs = 1;
    object->vertexBlock = block;
    trace::NoteBlockBuilt(block);
    trace::NoteModuleWords(block, sizeof *block / 4);
    trace::RecordWritten(block, 0, sizeof *block, recording::ValueKind::Block, {offsetof(VertexBlock, data)});
    trace::RecordGathered(data, *triangles * kTriangleBytes);
}

namespace {

// The block's count: read as the host left it unless the module built the block and nobody has
// changed it since. A block the host made is read through and through.
void RecordRefsRead(const VertexBlock* block) {
    trace::RecordHostWordsRead(block, sizeof *block, offsetof(VertexBlock, refs), 1);
}

// The module's own count from now on, in a block that it built.
void NoteRefsWritten(const VertexBlock* block) {
    if (trace::ModuleWordNoted(&block->refs)) trace::NoteModuleWords(&block->refs, 1);
}

}  // namespace

VertexBlock* AddRefVertexBlock(VertexBlock* block) {
    if (block != nullptr) {
        RecordRefsRead(block);
        ++block->refs;
        NoteRefsWritten(block);
        trace::RecordWritten(block, offsetof(VertexBlock, refs), 4, recording::ValueKind::Block);
    }
    return block;
}

void ReleaseVertexBlock(VertexBlock* block) {
    if (block == nullptr) return;
    RecordRefsRead(block);
    if (--block->refs != 0) {
        NoteRefsWritten(block);
        return;
    }
    trace::NoteBlockFreed(block);
    trace::RecordHostWordsRead(block, sizeof *block, offsetof(VertexBlock, data), 1, {0});
    trace::ForgetModuleWords(block, sizeof *block / 4);
    trace::RecordFreed(recording::Heap::Process, block->data);
    FreeToProcessHeap(block->data);
    trace::RecordFreed(recording::Heap::Process, block);
    FreeToProcessHeap(block);
}

}  // namespace tolm
