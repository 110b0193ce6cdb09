#pragma once
// A mesh as the host holds it before handing it to the driver: positions and, per group, the
// faces as the file gives them and the triangles made of them.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/zgxhost/mesh/obj_reader.h"
#include "tools/zgxhost/mesh/position.h"
#include "tools/zgxhost/system/address_room.h"

namespace tolm::zgxhost {

// The faces' corners are not kept once their triangles are made: the triangles hold them, and
// a mesh of tens of millions of triangles must fit beside the module's block.
struct MeshGroupData {
    std::string name;                         // valid UTF-8
    std::vector<std::uint32_t> cornerCounts;  // one for each face, as the file gives them
    std::vector<std::uint32_t> lines;         // the line of the file that each face is on
    // Into Mesh::positions, three a triangle: each face's n - 2 triangles, face after face.
    std::vector<std::uint32_t> indices;
};

struct Mesh {
    std::string name;  // valid UTF-8
    std::vector<Position> positions;
    std::vector<MeshGroupData> groups;
    std::vector<std::string> warnings;  // for the person running the tool; none for a sound file
    double faceArea = 0;                // each face measured in its own plane, from the file's corners
    // Kept from the moment the triangle count is known until the module's block is built.
    AddressRoom blockRoom;

    // The triangles that the groups hold.
    std::uint32_t TriangleCount() const;
    // Over all groups' faces, from the file.
    FaceCounts Counts() const;
};

FaceCounts CountFaces(const MeshGroupData& group);

// A unit cube around the origin in two groups (sides, then top and bottom), of square faces.
Mesh BuiltInCube();

// One group per `g` or `o` section of a Wavefront OBJ file that has faces; each face split
// into triangles here. Throws InputError for a file that cannot be read or holds bad input,
// naming the file and, where there is one, the line; ToolError when memory runs out, naming
// how much the mesh needs.
Mesh LoadObjMesh(const std::string& path);

// The faces' area, each face measured in its own plane.
inline double FaceArea(const Mesh& mesh) { return mesh.faceArea; }

// What a session needs of memory for a mesh of these counts: zgxhost's positions, triangles
// and faces, and the module's block.
std::uint64_t HostMeshBytes(std::uint64_t vertices, const FaceCounts& counts);
std::uint64_t ModuleBlockBytes(std::uint64_t triangles);

struct Bounds {
    Position min, max;
};
// Bounds of the vertices that faces use.
Bounds BoundsOf(const Mesh& mesh);

}  // namespace tolm::zgxhost
