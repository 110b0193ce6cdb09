#include "tools/zgxhost/session/block_readback.h"

#include <charconv>
#include <cmath>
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

// Each coordinate as the shortest decimal that reads back as the same float: two positions
// that differ show differently.
std::string Shown(const Position& p) {
    std::string text = "(";
    for (int axis = 0; axis < 3; ++axis) {
        char digits[24];
        text.append(digits, std::to_chars(digits, digits + sizeof digits, p[axis]).ptr);
        text += axis < 2 ? ", " : ")";
    }
    return text;
}

}  // namespace

std::string FirstMismatch(const Mesh& mesh, std::span<const VertexEntry> entries) {
    if (entries.size() != std::size_t{3} * mesh.TriangleCount()) {
        return std::to_string(entries.size()) + " entries for " + std::to_string(mesh.TriangleCount()) + " triangles";
    }
    std::size_t entry = 0;
    for (const MeshGroupData& group : mesh.groups) {
        std::size_t face = 0, faceEnd = 0;  // faceEnd: the group's entry at which the face's triangles end
        for (std::size_t i = 0; i < group.indices.size(); ++i, ++entry) {
            while (i >= faceEnd) faceEnd += 3 * (group.cornerCounts[face++] - 2);
            const Position& expected = mesh.positions[group.indices[i]];
            if (std::memcmp(&entries[entry], expected.data(), sizeof(VertexEntry)) == 0) continue;
            return "triangle " + std::to_string(entry / 3) + ", corner " + std::to_string(entry % 3) + ", of group '" +
                   group.name + "' (the face on line " + std::to_string(group.lines[face - 1]) + "): the module gave " +
                   Shown(PositionOf(entries[entry])) + ", the file gives " + Shown(expected);
        }
    }
    return {};
}

double AreaCovered(const Mesh& mesh, std::span<const VertexEntry> entries) {
    double area = 0;
    std::size_t entry = 0;
    for (const MeshGroupData& group : mesh.groups) {
        const auto at = [&](std::size_t index) -> const Position& { return mesh.positions[group.indices[index]]; };
        std::size_t first = 0;  // the face's first index
        for (const std::uint32_t count : group.cornerCounts) {
            const std::size_t end = first + 3 * std::size_t{count - 2};
            // The face's plane from the triangles made of it: each cut off along a diagonal, their
            // areas add up to the face's Newell vector, without keeping the face's corners.
            Vector3 newell{0, 0, 0};
            for (std::size_t i = first; i < end; i += 3) {
                const Vector3 twice = DoubleAreaVector(at(i), at(i + 1), at(i + 2));
                for (int axis = 0; axis < 3; ++axis) newell[axis] += twice[axis];
            }
            const Vector3 normal = UnitNormal(newell);
            for (; first < end; first += 3, entry += 3) {
                const double twice = ProjectedDoubleArea(PositionOf(entries[entry]), PositionOf(entries[entry + 1]),
                                                         PositionOf(entries[entry + 2]), normal);
                area += std::fabs(twice) / 2;
            }
        }
    }
    return area;
}

}  // namespace tolm::zgxhost
