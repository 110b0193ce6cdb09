#pragma once
// A triangle mesh as the host holds it before handing it to the driver: positions and, per
// group, three vertex indices a triangle.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tolm::zgxhost {

using Position = std::array<float, 3>;

struct MeshGroupData {
    std::string name;
    std::vector<std::uint32_t> indices;  // into Mesh::positions
};

struct Mesh {
    std::string name;
    std::vector<Position> positions;
    std::vector<MeshGroupData> groups;

    std::uint32_t TriangleCount() const;
};

// A unit cube around the origin in two groups (sides, then top and bottom).
Mesh BuiltInCube();

// One group per shape of a Wavefront OBJ file, faces triangulated. Throws InputError for a
// file that cannot be read or parsed, or a face index outside the file's vertices.
Mesh LoadObjMesh(const std::string& path);

struct Bounds {
    Position min, max;
};
// Bounds of the vertices that faces use; the origin for a mesh without faces.
Bounds BoundsOf(const Mesh& mesh);

}  // namespace tolm::zgxhost
