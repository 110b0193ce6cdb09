/*
 * Generates four groups of vertices and index lists in the object's own vectors and points the
 * mesh records at them, so the vectors must not be resized while the records are in use.
 */
#include "bench/bench_mesh.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>

namespace tolm::bench {

BenchMesh::BenchMesh(std::uint32_t stride, IndexOrder order, std::uint32_t triangles) : triangles_(triangles) {
    const std::uint32_t trianglesPerGroup = triangles / kGroups;
    const std::uint32_t verticesPerGroup = trianglesPerGroup * kEntriesPerTriangle;
    std::mt19937 random(20240611);
    for (std::uint32_t g = 0; g < kGroups; ++g) {
        std::vector<std::uint8_t>& vertices = vertices_[g];
        vertices.assign(std::size_t{stride} * verticesPerGroup, 0xEE);
        for (std::uint32_t k = 0; k < verticesPerGroup; ++k) {
            // The first word is the group in the top byte over the vertex number: vertex 5 of
            // group 2 starts with 0x02000005. The copy writes 12 bytes, so stride must be at least
            // 12; bytes past them stay 0xEE.
            const std::uint32_t words[3] = {g << 24 | k, ~k, k * 2654435761u};
            std::memcpy(&vertices[std::size_t{k} * stride], words, sizeof words);
        }
        std::vector<std::uint32_t>& indices = indices_[g];
        indices.resize(verticesPerGroup);
        std::iota(indices.begin(), indices.end(), 0u);
        if (order == IndexOrder::Shuffled) std::shuffle(indices.begin(), indices.end(), random);

        MeshGroup& group = groups_[g];
        group.stride = stride;
        group.triangles = trianglesPerGroup;
        group.vertices = vertices.data();
        group.indices = indices.data();
    }
    // Counts only what the groups hold: 10 triangles asked for give 2 a group, so 8 here.
    triangles_ = trianglesPerGroup * kGroups;
    source_.groupCount = kGroups;
    source_.groups = groups_.data();
}

std::size_t BenchMesh::InputBytes() const {
    std::size_t bytes = 0;
    for (std::uint32_t g = 0; g < kGroups; ++g) {
        bytes += vertices_[g].size() + indices_[g].size() * sizeof(std::uint32_t);
    }
    return bytes;
}

}  // namespace tolm::bench
