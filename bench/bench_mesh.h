#pragma once
// The host's mesh for the vertex block cases: 1 million triangles in 4 groups, each group over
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
    static constexpr std::uint32_t kTriangles = 1'000'000;

    BenchMesh(std::uint32_t stride, IndexOrder order);
    BenchMesh(const BenchMesh&) = delete;
    BenchMesh& operator=(const BenchMesh&) = delete;

    const MeshSource* Source() const { return &source_; }
    static constexpr std::size_t OutputBytes() { return std::size_t{kTriangles} * kTriangleBytes; }

private:
    std::array<std::vector<std::uint8_t>, kGroups> vertices_;
    std::array<std::vector<std::uint32_t>, kGroups> indices_;
    std::array<MeshGroup, kGroups> groups_{};
    MeshSource source_{};
};

// Built on first use and kept: the larger meshes take a while to fill.
const BenchMesh& SequentialStride12();
const BenchMesh& SequentialStride32();
const BenchMesh& ShuffledStride12();

}  // namespace tolm::bench
