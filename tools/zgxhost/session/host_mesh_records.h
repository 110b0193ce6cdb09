#pragma once
// A mesh laid out as the host hands it to the driver: one interleaved vertex array
// (position, normal, texture coordinates: 32 bytes a vertex) and one MeshGroup per group.
#include <cstdint>
#include <vector>

#include "host/mesh_records.h"
#include "tools/zgxhost/mesh/mesh.h"

namespace tolm::zgxhost {

class HostMeshRecords {
public:
    static constexpr std::uint32_t kStride = 32;

    // Keeps pointers into `mesh`'s index lists: the mesh must outlive the records.
    explicit HostMeshRecords(const Mesh& mesh);
    HostMeshRecords(const HostMeshRecords&) = delete;
    HostMeshRecords& operator=(const HostMeshRecords&) = delete;

    const MeshSource* Source() const { return &source_; }

private:
    std::vector<float> vertices_;
    std::vector<MeshGroup> groups_;
    MeshSource source_{};
};

}  // namespace tolm::zgxhost
