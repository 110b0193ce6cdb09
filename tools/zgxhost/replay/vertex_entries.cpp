/*
 * Walks the mesh's groups and the call's entries items in step, and writes each item's vertices
 * back into its group's array. An item is checked in full against its group before its first byte
 * is written, and each write goes through the guard, which can refuse it. A refusal ends the walk
 * but undoes nothing: what was put back before it stays.
 */
#include "tools/zgxhost/replay/vertex_entries.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tolm::zgxhost {

std::optional<EntriesRefusal> PutBackVertexEntries(const RecordedCall& call, const MeshSource& mesh,
                                                   ReplayIdentities& identities, const PutBackGuard& read,
                                                   CallPasses& file) {
    std::size_t item = 0;
    for (std::uint32_t g = 0; g < mesh.groupCount; ++g) {
        const MeshGroup& group = mesh.groups[g];
        // A group without triangles takes no item: groups of 2, 0 and 5 triangles need two items,
        // for groups 0 and 2. Skipping it also keeps the index range below from being empty, where
        // min_element's result could not be read.
        if (group.triangles == 0) continue;
        if (item == call.entries.size()) {
            return EntriesRefusal{call.offset, "group " + std::to_string(g) + " of the mesh has no entries item"};
        }
        const RecordedEntries& entries = call.entries[item++];
        const std::uint32_t* indices = group.indices;
        // Widened before the multiplication, so that a large triangle count does not wrap.
        const std::uint64_t count = std::uint64_t{group.triangles} * kEntriesPerTriangle;
        const std::uint32_t lowest = *std::min_element(indices, indices + count);
        const std::uint32_t highest = *std::max_element(indices, indices + count);
        // Where the build read the lowest index's vertex, in 32-bit arithmetic as it does.
        const std::uint32_t first = Word(group.vertices) + lowest * group.stride;
        // The kind is tested first, and the bounds before the address. Counts and reach are
        // compared in 64 bits: indices from 4 to 9 need 6 entries, and a range from 0 to
        // 0xFFFFFFFF does not wrap to 0.
        const bool theGroups =
            entries.where.kind == static_cast<std::uint32_t>(recording::ValueKind::HostBlock) &&
            entries.stride == group.stride && entries.size == sizeof(VertexEntry) &&
            entries.Count() == std::uint64_t{highest} - lowest + 1 &&
            std::uint64_t{entries.where.offset} + entries.Reach() <= identities.HostBytes(entries.where) &&
            identities.AddressOf(entries.where) == first;
        if (!theGroups) {
            return EntriesRefusal{entries.at, "entries that are not group " + std::to_string(g) +
                                                  "'s vertices from its lowest index to its highest, " +
                                                  std::to_string(group.stride) + " bytes apart"};
        }
        // A mesh's entries left in the file come through a piece of whole entries at a time.
        constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
        // The check above fixed the entry size, so this divides by no zero. The minimum of 1 keeps
        // the loop advancing.
        const std::size_t perPiece = std::max<std::size_t>(1, kPieceBytes / entries.size);
        std::vector<std::uint8_t> piece;
        for (std::size_t k = 0; k < entries.Count(); k += perPiece) {
            const std::size_t count = std::min(perPiece, entries.Count() - k);
            const std::uint8_t* from = entries.bytes.data() + k * entries.size;
            if (entries.inFile) {
                piece.resize(count * entries.size);
                file.CopyRange(*entries.inFile, k * entries.size, piece.data(), piece.size());
                from = piece.data();
            }
            for (std::size_t i = 0; i < count; ++i) {
                // The entries are packed in the recording but a stride apart in memory: with a
                // stride of 40, entry 3 is written 120 bytes after the first.
                if (read.PutBack(first + static_cast<std::uint32_t>((k + i) * entries.stride), from + i * entries.size,
                                 entries.size)) {
                    continue;
                }
                return EntriesRefusal{entries.at, "entries of group " + std::to_string(g) +
                                                      " that would change what the build read: a session's "
                                                      "vertices hold what it read there already"};
            }
        }
    }
    // Items left over mean that the recording and the mesh disagree, though the groups' own
    // entries are all back in place by now.
    if (item != call.entries.size()) {
        return EntriesRefusal{call.entries[item].at, "an entries item for no group of the mesh"};
    }
    return std::nullopt;
}

}  // namespace tolm::zgxhost
