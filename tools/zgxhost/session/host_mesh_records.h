#pragma once
// A mesh laid out as the host hands it to the driver: one MeshGroup per group, all on one
// vertex array of positions (12 bytes a vertex), the mesh's own: a large mesh is not copied.
#include <cstdint>
#include <vector>

#include "host/mesh_records.h"
#include "tools/zgxhost/mesh/mesh.h"

namespace tolm::zgxhost {

class HostMeshRecords {
public:
    static constexpr std::uint32_t kStride = sizeof(Position);

    // Keeps pointers into `mesh`'s positions and index lists: the mesh must outlive the records.
    explicit HostMeshRecords(const Mesh& mesh);
    HostMeshRecords(const HostMeshRecords&) = delete;
    HostMeshRecords& operator=(const HostMeshRecords&) = delete;

    const MeshSource* Source() const { return &source_; }

private:
    std::vector<MeshGroup> groups_;
    MeshSource source_{};
};

}  // namespace tolm::zgxhost
