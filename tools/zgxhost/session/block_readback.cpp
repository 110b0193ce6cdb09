/*
 * Compares the vertex data read back with the mesh, in the order of its groups and faces.
 * FirstMismatch looks for the first entry whose bytes differ and names its face; AreaCovered adds
 * up the triangles' areas. Both carry one entry index across all groups.
 */
#include "tools/zgxhost/session/block_readback.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/zgxhost/mesh/face_geometry.h"

namespace tolm::zgxhost {
namespace {

static_assert(sizeof(VertexEntry) == sizeof(Position), "an entry is a position's 12 bytes");

Position PositionOf(const VertexEntry& entry) {
    Position position;
    std::memcpy(position.data(), &entry, sizeof position);
    return position;
}

std::string Shown(const Position& p) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.9g, %.9g, %.9g)", p[0], p[1], p[2]);
    return text;
}

}  // namespace

std::string FirstMismatch(const Mesh& mesh, std::span<const VertexEntry> entries) {
    if (entries.size() != std::size_t{3} * mesh.TriangleCount()) {
        return std::to_string(entries.size()) + " entries for " + std::to_string(mesh.TriangleCount()) + " triangles";
    }
    std::size_t entry = 0;
    for (const MeshGroupData& group : mesh.groups) {
        // faceEnd moves on by 3 entries for each triangle of a face: a quad followed by a triangle
        // ends at 6, then 9. Entry 6 therefore belongs to the second face, whose index is face -
        // 1.
        std::size_t face = 0, faceEnd = 0;  // faceEnd: the group's entry at which the face's triangles end
        for (std::size_t i = 0; i < group.indices.size(); ++i, ++entry) {
            while (i >= faceEnd) faceEnd += 3 * (group.faces.cornerCounts[face++] - 2);
            const Position& expected = mesh.positions[group.indices[i]];
            // Bytes are compared, not values, so -0 and 0 count as different.
            if (std::memcmp(&entries[entry], expected.data(), sizeof(VertexEntry)) == 0) continue;
            return "triangle " + std::to_string(entry / 3) + ", corner " + std::to_string(entry % 3) + ", of group '" +
                   group.name + "' (the face on line " + std::to_string(group.faces.lines[face - 1]) +
                   "): the module gave " + Shown(PositionOf(entries[entry])) + ", the file gives " + Shown(expected);
        }
    }
    return {};
}

double AreaCovered(const Mesh& mesh, std::span<const VertexEntry> entries) {
    double area = 0;
    std::size_t entry = 0;
    for (const MeshGroupData& group : mesh.groups) {
        std::size_t first = 0;
        for (const std::uint32_t count : group.faces.cornerCounts) {
            const Vector3 normal = UnitNormal(NewellVector(mesh.positions, {&group.faces.corners[first], count}));
            first += count;
            // Adding 2 on the left keeps a count below 2 from wrapping; 5 corners give 3
            // triangles.
            for (std::uint32_t triangle = 0; triangle + 2 < count; ++triangle, entry += 3) {
                const double twice = ProjectedDoubleArea(PositionOf(entries[entry]), PositionOf(entries[entry + 1]),
                                                         PositionOf(entries[entry + 2]), normal);
                // The absolute value counts a triangle whichever way it turns, so triangles of one
                // face that fold over each other raise the sum above the face's own area.
                area += std::fabs(twice) / 2;
            }
        }
    }
    return area;
}

}  // namespace tolm::zgxhost
