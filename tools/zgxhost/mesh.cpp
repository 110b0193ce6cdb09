/*
 * Builds a mesh from a fixed cube or an OBJ file and measures it. Both sources give the same form:
 * one shared list of positions, and groups whose indices point into it, three a triangle. The
 * loader checks each index as it copies it, which is what lets the bounds be taken without a range
 * check.
 */
#include "tools/zgxhost/mesh.h"

#include <algorithm>
#include <fstream>

#include <tiny_obj_loader.h>

#include "tools/zgxhost/input_error.h"

namespace tolm::zgxhost {

std::uint32_t Mesh::TriangleCount() const {
    std::uint32_t total = 0;
    for (const MeshGroupData& group : groups) total += static_cast<std::uint32_t>(group.indices.size() / 3);
    return total;
}

Mesh BuiltInCube() {
    Mesh cube{"built-in cube", {}, {}};
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the signs of x, y and z: corner 5 is binary 101, so (0.5, -0.5,
        // 0.5). Corners 4 to 7 are therefore the top, at z = 0.5.
        cube.positions.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    }
    // Seen from outside, the corners of each triangle run counterclockwise, here and in the next
    // group; keep that order when editing.
    cube.groups.push_back({"sides",
                           {0, 1, 5, 0, 5, 4, 1, 3, 7, 1, 7, 5, 3, 2, 6, 3, 6, 7, 2, 0, 4, 2, 4, 6}});
    cube.groups.push_back({"top and bottom", {4, 5, 7, 4, 7, 6, 0, 2, 3, 0, 3, 1}});
    return cube;
}

namespace {

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

Mesh LoadObjMesh(const std::string& path) {
    // tinyobjloader takes a missing file for an empty mesh, so readability is checked first.
    if (!std::ifstream(path).good()) throw InputError("cannot read mesh file '" + path + "'");

    tinyobj::ObjReaderConfig config;
    config.triangulate = true;
    config.vertex_color = false;
    tinyobj::ObjReader reader;
    if (!reader.ParseFromFile(path, config)) {
        throw InputError("mesh file '" + path + "' does not parse: " + FirstLine(reader.Error()));
    }

    Mesh mesh{path, {}, {}};
    const std::vector<tinyobj::real_t>& coordinates = reader.GetAttrib().vertices;
    for (std::size_t i = 0; i + 2 < coordinates.size(); i += 3) {
        mesh.positions.push_back({coordinates[i], coordinates[i + 1], coordinates[i + 2]});
    }
    for (const tinyobj::shape_t& shape : reader.GetShapes()) {
        MeshGroupData group{shape.name, {}};
        for (const tinyobj::index_t& index : shape.mesh.indices) {
            // Indices count from 0 here but from 1 in the file: with 8 vertices, index 8 is
            // refused and reported as 9.
            if (index.vertex_index < 0 || static_cast<std::size_t>(index.vertex_index) >= mesh.positions.size()) {
                throw InputError("mesh file '" + path + "': face index " + std::to_string(index.vertex_index + 1) +
                                 " in shape '" + shape.name + "' is out of range (the file has " +
                                 std::to_string(mesh.positions.size()) + " vertices)");
            }
            group.indices.push_back(static_cast<std::uint32_t>(index.vertex_index));
        }
        // A shape without faces adds no group, so a file without faces gives a mesh with no
        // groups.
        if (!group.indices.empty()) mesh.groups.push_back(std::move(group));
    }
    return mesh;
}

Bounds BoundsOf(const Mesh& mesh) {
    bool any = false;
    Bounds bounds{{0, 0, 0}, {0, 0, 0}};
    for (const MeshGroupData& group : mesh.groups) {
        for (std::uint32_t index : group.indices) {
            const Position& p = mesh.positions[index];
            for (int axis = 0; axis < 3; ++axis) {
                // The first vertex replaces the zeros; otherwise a mesh spanning x = 5 to 7 would
                // get a minimum of 0.
                bounds.min[axis] = any ? std::min(bounds.min[axis], p[axis]) : p[axis];
                bounds.max[axis] = any ? std::max(bounds.max[axis], p[axis]) : p[axis];
            }
            // Set only after all three axes, or y and z of the first vertex would be compared with
            // the initial zeros.
            any = true;
        }
    }
    return bounds;
}

}  // namespace tolm::zgxhost
