#include "bench/bench_mesh.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>

namespace tolm::bench {

BenchMesh::BenchMesh(std::uint32_t stride, IndexOrder order) {
    constexpr std::uint32_t trianglesPerGroup = kTriangles / kGroups;
    constexpr std::uint32_t verticesPerGroup = trianglesPerGroup * kEntriesPerTriangle;
    std::mt19937 random(20240611);
    for (std::uint32_t g = 0; g < kGroups; ++g) {
        std::vector<std::uint8_t>& vertices = vertices_[g];
        vertices.assign(std::size_t{stride} * verticesPerGroup, 0xEE);
        for (std::uint32_t k = 0; k < verticesPerGroup; ++k) {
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
    source_.groupCount = kGroups;
    source_.groups = groups_.data();
}

const BenchMesh& SequentialStride12() {
    static const BenchMesh mesh(12, IndexOrder::Sequential);
    return mesh;
}

const BenchMesh& SequentialStride32() {
    static const BenchMesh mesh(32, IndexOrder::Sequential);
    return mesh;
}

const BenchMesh& ShuffledStride12() {
    static const BenchMesh mesh(12, IndexOrder::Shuffled);
    return mesh;
}

}  // namespace tolm::bench
