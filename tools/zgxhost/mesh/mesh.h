#pragma once
// A mesh as the host holds it before handing it to the driver: positions and, per group, the
// faces as the file gives them and the triangles made of them.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/zgxhost/mesh/obj_reader.h"
#include "tools/zgxhost/mesh/position.h"

namespace tolm::zgxhost {

struct MeshGroupData {
    std::string name;  // valid UTF-8
    ObjFaces faces;    // as the file gives them
    // Into Mesh::positions, three a triangle: each face's n - 2 triangles, face after face.
    std::vector<std::uint32_t> indices;
};

// What faces hold, counted from their corners alone: a face of n corners gives n - 2 triangles.
struct FaceCounts {
    std::uint64_t faces = 0;
    std::uint64_t corners = 0;
    std::uint64_t Triangles() const { return corners - 2 * faces; }
};

struct Mesh {
    std::string name;  // valid UTF-8
    std::vector<Position> positions;
    std::vector<MeshGroupData> groups;
    std::vector<std::string> warnings;  // for the person running the tool; none for a sound file

    // The triangles that the groups hold.
    std::uint32_t TriangleCount() const;
    // Over all groups' faces, from the file.
    FaceCounts Counts() const;
};

FaceCounts CountFaces(const ObjFaces& faces);

// A unit cube around the origin in two groups (sides, then top and bottom), of square faces.
Mesh BuiltInCube();

// One group per `g` or `o` section of a Wavefront OBJ file that has faces; each face split
// into triangles here. Throws InputError for a file that cannot be read or holds bad input,
// naming the file and, where there is one, the line.
Mesh LoadObjMesh(const std::string& path);

// The faces' area, each face measured in its own plane.
double FaceArea(const Mesh& mesh);

struct Bounds {
    Position min, max;
};
// Bounds of the vertices that faces use.
Bounds BoundsOf(const Mesh& mesh);

}  // namespace tolm::zgxhost
