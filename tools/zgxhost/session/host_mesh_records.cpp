/*
 * Copies a mesh's positions into one interleaved array that all groups share, and points each
 * group at its own index list in the mesh.
 */
#include "tools/zgxhost/session/host_mesh_records.h"

namespace tolm::zgxhost {

namespace {
// 32 / 4 = 8 floats, so vertex 2 starts at float 16.
constexpr std::size_t kFloatsPerVertex = HostMeshRecords::kStride / sizeof(float);
}

HostMeshRecords::HostMeshRecords(const Mesh& mesh) : vertices_(mesh.positions.size() * kFloatsPerVertex, 0.0f) {
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        float* vertex = &vertices_[i * kFloatsPerVertex];
        vertex[0] = mesh.positions[i][0];
        vertex[1] = mesh.positions[i][1];
        vertex[2] = mesh.positions[i][2];
        vertex[4] = 1.0f;  // a normal along y, so the bytes after the position are not all zero
    }
    for (const MeshGroupData& data : mesh.groups) {
        MeshGroup group{};
        group.stride = kStride;
        group.triangles = static_cast<std::uint32_t>(data.indices.size() / 3);
        group.vertices = reinterpret_cast<const std::uint8_t*>(vertices_.data());
        group.indices = data.indices.data();
        groups_.push_back(group);
    }
    // Taken only after the last push_back, since a growing vector moves its elements and would
    // leave the pointer dangling.
    source_.groupCount = static_cast<std::uint32_t>(groups_.size());
    source_.groups = groups_.data();
}

}  // namespace tolm::zgxhost
