#pragma once
// A build's block data against a recording that kept it as page digests (format 2.0): the
// module's bytes digested page by page, and at the first page that differs the recorded page
// gathered again from the mesh that the build read here (its indices, and its vertices put back
// from the recorded entries), so that the verdict still names the first differing triangle with
// both sides' bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/mesh_records.h"
#include "tools/zgxhost/recording/recording.h"

namespace tolm::zgxhost {

struct DigestDifference {
    std::string field;  // "gave back block data 1, triangle 70 (bytes at +2520)"
    std::string recorded;
    std::string replayed;
};

std::vector<std::uint64_t> PageDigests(const std::uint8_t* bytes, std::size_t count);

// The first difference of the module's `count` bytes from the recorded digests, none when every
// page matches. `mesh`: the mesh of the build, rebuilt here, when there is one.
std::optional<DigestDifference> CompareDigested(const RecordedDigest& recorded, const std::uint8_t* bytes,
                                                std::size_t count, const MeshSource* mesh);

}  // namespace tolm::zgxhost
