#include "tools/zgxhost/session/host_mesh_records.h"

namespace tolm::zgxhost {

HostMeshRecords::HostMeshRecords(const Mesh& mesh) {
    for (const MeshGroupData& data : mesh.groups) {
        MeshGroup group{};
        group.stride = kStride;
        group.triangles = static_cast<std::uint32_t>(data.indices.size() / 3);
        group.vertices = reinterpret_cast<const std::uint8_t*>(mesh.positions.data());
        group.indices = data.indices.data();
        groups_.push_back(group);
    }
    source_.groupCount = static_cast<std::uint32_t>(groups_.size());
    source_.groups = groups_.data();
}

}  // namespace tolm::zgxhost
