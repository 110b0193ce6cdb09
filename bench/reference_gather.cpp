#include "bench/reference_gather.h"

#include <cstring>

namespace tolm::bench {

void ReferenceGather(const MeshSource& source, VertexEntry* out) {
    for (std::uint32_t g = 0; g < source.groupCount; ++g) {
        const MeshGroup& group = source.groups[g];
        for (std::uint32_t i = 0; i < group.triangles * kEntriesPerTriangle; ++i) {
            std::memcpy(out++, group.vertices + group.indices[i] * group.stride, sizeof(VertexEntry));
        }
    }
}

}  // namespace tolm::bench
