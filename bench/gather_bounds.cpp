#include "bench/gather_bounds.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstddef>
#include <type_traits>
#include <utility>

namespace tolm::bench {
namespace {

// Prefetched as the module's gather prefetches: as far ahead, and only for groups as large.
constexpr std::uint32_t kPrefetchAhead = 32;
constexpr std::uint64_t kPrefetchFromVertexBytes = 4u << 20;

template <typename Stride>
struct Vertices {
    std::uintptr_t start;
    Stride stride;

    __m128i Load(std::uint32_t index) const {
        const auto* vertex = reinterpret_cast<const std::uint8_t*>(start + index * stride);
        return _mm_unpacklo_epi64(_mm_loadu_si64(vertex), _mm_loadu_si32(vertex + 8));
    }
    void Prefetch(std::uint32_t index) const {
        _mm_prefetch(reinterpret_cast<const char*>(start + index * stride), _MM_HINT_T0);
    }
};

// Four entries a step into two folds, so that a step need not wait for the one before it;
// unrolled by hand and with the packed stride a constant, as fast as the module's loop can be.
template <bool kPrefetch, typename Stride>
__m128i ReadGroup(const MeshGroup& group, Stride stride) {
    const Vertices<Stride> vertices{reinterpret_cast<std::uintptr_t>(group.vertices), stride};
    const std::uint32_t* index = group.indices;
    const std::uint32_t* const end = index + group.triangles * kEntriesPerTriangle;
    __m128i even = _mm_setzero_si128(), odd = _mm_setzero_si128();
    for (; end - index >= std::ptrdiff_t{kPrefetchAhead + 4}; index += 4) {
        if constexpr (kPrefetch) {
            vertices.Prefetch(index[kPrefetchAhead]);
            vertices.Prefetch(index[kPrefetchAhead + 1]);
            vertices.Prefetch(index[kPrefetchAhead + 2]);
            vertices.Prefetch(index[kPrefetchAhead + 3]);
        }
        even = _mm_xor_si128(even, _mm_xor_si128(vertices.Load(index[0]), vertices.Load(index[2])));
        odd = _mm_xor_si128(odd, _mm_xor_si128(vertices.Load(index[1]), vertices.Load(index[3])));
    }
    for (; index != end; ++index) even = _mm_xor_si128(even, vertices.Load(*index));
    return _mm_xor_si128(even, odd);
}

template <typename Stride>
__m128i ReadGroup(const MeshGroup& group, Stride stride) {
    const std::uint64_t reachableBytes = std::uint64_t{kEntriesPerTriangle} * group.triangles * stride;
    return reachableBytes >= kPrefetchFromVertexBytes ? ReadGroup<true>(group, stride)
                                                      : ReadGroup<false>(group, stride);
}

// One 16-byte load of indices and one of vertices for each kVertexLoad a step of four
// entries, folded into the step's three stores; unrolled at compile time for the strides
// measured, so that the copy is bound by memory and not by its own loop.
template <std::uint32_t... kVertexLoad>
std::uint8_t* CopyGroupVolume(const MeshGroup& group, std::uint8_t* out,
                              std::integer_sequence<std::uint32_t, kVertexLoad...>) {
    constexpr std::uint32_t kVertexLoads = sizeof...(kVertexLoad);
    const auto* index = reinterpret_cast<const __m128i*>(group.indices);
    const auto* vertex = reinterpret_cast<const __m128i*>(group.vertices);
    const std::uint32_t steps = group.triangles * kEntriesPerTriangle / 4;
    for (std::uint32_t s = 0; s < steps; ++s, ++index, vertex += kVertexLoads, out += 48) {
        __m128i first = _mm_loadu_si128(index), second = _mm_setzero_si128(), third = _mm_setzero_si128();
        const auto fold = [&](std::uint32_t k) {
            __m128i& written = k % 3 == 0 ? first : k % 3 == 1 ? second : third;
            written = _mm_xor_si128(written, _mm_loadu_si128(vertex + k));
        };
        (fold(kVertexLoad), ...);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out) + 1, second);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out) + 2, third);
    }
    return out;
}

}  // namespace

std::uint32_t ReadInIndexOrder(const MeshSource& source) {
    using PackedStride = std::integral_constant<std::uint32_t, sizeof(VertexEntry)>;
    __m128i fold = _mm_setzero_si128();
    for (std::uint32_t g = 0; g < source.groupCount; ++g) {
        const MeshGroup& group = source.groups[g];
        fold = _mm_xor_si128(fold, group.stride == PackedStride::value ? ReadGroup(group, PackedStride{})
                                                                       : ReadGroup(group, group.stride));
    }
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(fold));
}

bool CopyGatherVolume(const MeshSource& source, std::uint8_t* out) {
    for (std::uint32_t g = 0; g < source.groupCount; ++g) {
        const MeshGroup& group = source.groups[g];
        switch (group.stride) {
            case 12: out = CopyGroupVolume(group, out, std::make_integer_sequence<std::uint32_t, 3>{}); break;
            case 32: out = CopyGroupVolume(group, out, std::make_integer_sequence<std::uint32_t, 8>{}); break;
            default: return false;
        }
    }
    return true;
}

}  // namespace tolm::bench
