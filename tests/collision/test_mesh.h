#pragma once
// Indexed meshes laid out as the host lays them out, each group with a vertex array of its
// own stride, and what a vertex block built from them must hold.
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "host/mesh_records.h"

namespace tolm::test {

using EntryWords = std::array<std::uint32_t, 3>;

struct GroupLayout {
    std::uint32_t stride;
    std::uint32_t vertexCount;
    std::vector<std::uint32_t> indices;  // three a triangle
};

// The leading 12 bytes of vertex k of group g, distinct for every vertex of the mesh.
inline EntryWords VertexWords(std::uint32_t group, std::uint32_t vertex) {
    return {0x10000u * (group + 1) + vertex, 0xA0000000u | vertex, ~(group << 16 | vertex)};
}

inline std::vector<EntryWords> EntriesOf(const VertexBlock& block) {
    std::vector<EntryWords> entries(block.count);
    if (block.count != 0) std::memcpy(entries.data(), block.data, block.count * sizeof(VertexEntry));
    return entries;
}

class TestMesh {
public:
    explicit TestMesh(std::vector<GroupLayout> layouts) : layouts_(std::move(layouts)) {
        vertexBytes_.resize(layouts_.size());
        for (std::uint32_t g = 0; g < layouts_.size(); ++g) {
            const GroupLayout& layout = layouts_[g];
            MeshGroup group{};
            std::memset(group.hostData, 0xEE, sizeof group.hostData);
            group.stride = layout.stride;
            group.triangles = static_cast<std::uint32_t>(layout.indices.size() / 3);
            // An empty group's arrays are left null: they must not be read.
            if (group.triangles != 0) {
                // The bytes past each vertex's leading 12 hold a filler that no entry may take.
                std::vector<std::uint8_t>& bytes = vertexBytes_[g];
                bytes.assign(std::size_t{layout.stride} * layout.vertexCount, 0xEE);
                for (std::uint32_t k = 0; k < layout.vertexCount; ++k) {
                    const EntryWords words = VertexWords(g, k);
                    std::memcpy(&bytes[std::size_t{k} * layout.stride], words.data(), sizeof words);
                }
                group.vertices = bytes.data();
                group.indices = layout.indices.data();
            }
            groups_.push_back(group);
        }
        std::memset(source_.hostData, 0xEE, sizeof source_.hostData);
        source_.groupCount = static_cast<std::uint32_t>(groups_.size());
        source_.groups = groups_.empty() ? nullptr : groups_.data();
    }

    // The records point into the mesh's own arrays.
    TestMesh(const TestMesh&) = delete;
    TestMesh& operator=(const TestMesh&) = delete;

    const MeshSource* Source() const { return &source_; }

    std::vector<EntryWords> ExpectedEntries() const {
        std::vector<EntryWords> entries;
        for (std::uint32_t g = 0; g < layouts_.size(); ++g) {
            for (std::uint32_t index : layouts_[g].indices) entries.push_back(VertexWords(g, index));
        }
        return entries;
    }

private:
    std::vector<GroupLayout> layouts_;
    std::vector<std::vector<std::uint8_t>> vertexBytes_;
    std::vector<MeshGroup> groups_;
    MeshSource source_{};
};

// Four triangles over six packed vertices, for tests that need a block and not its making.
inline TestMesh FourTriangleMesh() { return TestMesh({{12, 6, {0, 1, 2, 2, 1, 3, 3, 4, 5, 5, 4, 0}}}); }

}  // namespace tolm::test
