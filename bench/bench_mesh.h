#pragma once
// The host's meshes for the vertex block cases: triangles in 4 groups, each group over
// vertices of its own that its indices visit once each.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/mesh_records.h"

namespace tolm::bench {

enum class IndexOrder { Sequential, Shuffled };

class BenchMesh {
public:
    static constexpr std::uint32_t kGroups = 4;
    // The large meshes: far more vertex data than the caches hold.
    static constexpr std::uint32_t kLargeTriangles = 1'000'000;

    BenchMesh(std::uint32_t stride, IndexOrder order, std::uint32_t triangles = kLargeTriangles);
    BenchMesh(const BenchMesh&) = delete;
    BenchMesh& operator=(const BenchMesh&) = delete;

    const MeshSource* Source() const { return &source_; }
    std::uint32_t Triangles() const { return triangles_; }
    std::size_t OutputBytes() const { return std::size_t{triangles_} * kTriangleBytes; }
    // Every index and every vertex byte: each vertex is used once.
    std::size_t InputBytes() const;

    // The most bytes a large mesh's block holds.
    static constexpr std::size_t LargestOutputBytes() { return std::size_t{kLargeTriangles} * kTriangleBytes; }

private:
    std::uint32_t triangles_;
    std::array<std::vector<std::uint8_t>, kGroups> vertices_;
    std::array<std::vector<std::uint32_t>, kGroups> indices_;
    std::array<MeshGroup, kGroups> groups_{};
    MeshSource source_{};
};

// Built on first use and kept: the larger meshes take a while to fill.
template <std::uint32_t kStride, IndexOrder kOrder, std::uint32_t kTriangles = BenchMesh::kLargeTriangles>
const BenchMesh& MeshOf() {
    static const BenchMesh mesh(kStride, kOrder, kTriangles);
    return mesh;
}

}  // namespace tolm::bench
